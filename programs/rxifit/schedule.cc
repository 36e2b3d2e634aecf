/*
 * Implements the fit schedule. start_simplex spreads the start vertices along one segment around
 * the given parameters and evaluates each one. run_fit alternates short simplex runs with
 * quadratic fits until the tolerance or the cap is reached, writing every step to a log file.
 * Schedule decides when a quadratic fit is due and moves the next one further out while fits fail
 * to improve, so quadratic fits grow sparser as the stall grows.
 */
#include "programs/rxifit/schedule.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <new>
#include <vector>

#include "core/error.h"
#include "numeric/quadfit.h"
#include "tables/files.h"

namespace xrf {

namespace {

// The tolerance per count of the stop test.
constexpr double kTolPerCount = 2e-10;

// The start vertices lie between these multiples of the start values.
constexpr double kLowerFactor = 0.9;
constexpr double kUpperFactor = 1.1;

// Opens the log for writing, emptying it; anything but a regular file (a
// directory, a pipe without a reader) counts as a log that cannot be made.
File create_log(const char* path) {
    // O_NONBLOCK stops open from waiting on a FIFO that has no reader; it is cleared below once
    // the file is known to be regular.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) fatal("Cannot create %s \n", path);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        fatal("Cannot create %s \n", path);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, "w");
    if (!f) {
        ::close(fd);
        fatal("Cannot create %s \n", path);
    }
    return File(f);
}

void flush_log(std::FILE* f, const char* path) {
    if (std::fflush(f) != 0 || std::ferror(f)) fatal("Cannot write %s \n", path);
}

void close_log(File& log, const char* path) {
    std::FILE* f = log.release();
    // The error flag is read before fclose, because the stream cannot be queried once it is
    // closed.
    const bool failed = std::ferror(f) != 0;
    if (std::fclose(f) != 0 || failed) fatal("Cannot write %s \n", path);
}

}  // namespace

void Schedule::after_quadfit(int iter, bool improved) {
    if (improved)
        stall = 0;
    else if (stall < stallcap)
        stall = stall + 1;
    // With stall 2, qstep 5, iter 10 and qtime 5, the next quadratic fit is due at 10 + (2 + 1) *
    // 5 = 25.
    if (iter >= qtime) qtime = iter + (stall + 1) * qstep;
}

Simplex start_simplex(std::span<const double> p, const Objective& objective) {
    const int nfree = static_cast<int>(p.size());
    std::vector<double> l, u;
    try {
        l.assign(p.size() + 1, 0.0);
        u.assign(p.size() + 1, 0.0);
    } catch (const std::bad_alloc&) {
        fatal("Cannot malloc pars _max \n");
    }
    Simplex s = [&] {
        try {
            return Simplex(nfree);
        } catch (const std::bad_alloc&) {
            fatal("Cannot malloc p_p \n");
        }
    }();
    for (int i = 0; i < nfree; ++i) {
        l[i] = p[i] * kLowerFactor;
        u[i] = p[i] * kUpperFactor;
    }
    const int nv = s.nv();
    for (int v = 0; v < nv; ++v) {
        Vertex& x = s.vertices[v];
        x.val = 0.0;
        // Vertex v lies at fraction v/nv of the way from l to u, so vertex 0 sits at 0.9 p and the
        // last stops short of 1.1 p; with p = 10 and nv = 2 the vertices get 9 and 10.
        for (int i = 0; i < nfree; ++i) x.par[i] = ((u[i] - l[i]) * v) / nv + l[i];
        objective(x);
    }
    return s;
}

FitOutcome run_fit(Simplex& s, const Objective& objective, const FitSpec& fit) {
    FitOutcome out;
    Schedule& sched = out.schedule;
    s.tol = fit.ntol * kTolPerCount;
    s.iter = 0;
    File log = create_log(fit.log_path);
    std::FILE* f = log.get();
    for (;;) {
        s.itercap = s.iter + sched.nsteps;
        s.simplex(f, objective);
        s.printsimplex(f);
        // When no quadratic fit is due, the loop goes straight to the next cycle, so the cap and
        // the tolerance are tested only after a quadratic fit.
        if (!sched.quadfit_due(s.iter, s.itercap)) continue;
        quadfit(s, f, objective);
        printquadfit(s, f);
        ++out.quadfits;
        sched.after_quadfit(s.iter, s.ypmin < s.yzero);
        flush_log(f, fit.log_path);
        // iter must exceed the cap, so a cap of 400 ends the fit only once a quadratic fit
        // finishes with iter at 401 or more.
        if (s.iter > fit.cap || s.test < s.tol) break;
    }
    close_log(log, fit.log_path);
    out.capped = s.iter > fit.cap;
    if (out.capped) std::fputs(fit.cap_warning, stdout);
    return out;
}

}  // namespace xrf
