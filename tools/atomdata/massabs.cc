// emutable.dat: the total attenuation coefficient (photoabsorption plus
// coherent and incoherent scattering, cm2/g) of elements 1 to 94 from 0.1 to
// 200 keV, as (E, mu) pairs that the suite interpolates log-log, each
// absorption edge written as two pairs at its EdgeEnergy.
//
// xraylib's CS_Photo is a cubic spline in (ln E, ln sigma) through tabulated
// points, one spline per stretch between its absorption jumps. Between the
// tabulated points the spline stays within about half a percent of the
// log-log chord, except in the first intervals above some edges, where it
// rings: chromium reads 492 cm2/g at 6.40 keV where the tabulated points at
// 6 and 8 keV give 439 (the first tabulated point lies 11 eV above the K
// edge, and the spline overshoots from that steep start). So the table is
// built on the tabulated points themselves, found where the spline's third
// derivative jumps; inside an interval where the spline keeps within 1 % of
// the chord, points of CS_Total are added until log-log interpolation
// follows it to 0.2 % (the scattering share bends the total where it takes
// over from photoabsorption); where the spline strays further, the chord
// stands, as in the published tables.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "atomdata.h"
#include "output.h"
#include "xrl.h"

namespace atomdata {
namespace {

constexpr double kEmin = 0.1;    // keV
constexpr double kEmax = kLastTableEnergy;  // keV
constexpr int kMaxPairs = 100;
constexpr int kLastZ = 94;
constexpr double kStep = 2.5e-4;       // sampling step in ln E
constexpr double kMinJump = 1.0005;    // smallest jump ratio taken as an edge
constexpr double kSteep = 50.0;        // log-log slope above which a rise counts as part of a jump
constexpr double kMatchWindow = 0.03;  // a jump within 3 % of an EdgeEnergy belongs to it
constexpr double kRinging = 0.01;      // spline-to-chord distance that marks an interval as ringing
constexpr double kTarget = 0.002;      // interpolation accuracy aimed at elsewhere

double photo(int Z, double E) {
    const auto v = xrl(CS_Photo, Z, E);
    if (!v || !(*v > 0.0)) throw std::runtime_error(strf("xraylib has no CS_Photo for Z = %d at %g keV", Z, E));
    return *v;
}

double total(int Z, double E) {
    const auto v = xrl(CS_Total, Z, E);
    if (!v || !(*v > 0.0)) throw std::runtime_error(strf("xraylib has no CS_Total for Z = %d at %g keV", Z, E));
    return *v;
}

struct Point {
    double E;
    double mu;
    bool smooth = true;  // a tabulated point or range end, not an edge value
};

// An absorption jump of xraylib's photoabsorption: the lower branch ends at
// x, the upper starts at xhi (equal to x or, where xraylib spreads the edge
// over a steep rise, just above it).
struct Jump {
    double x, lo;   // CS_Total just below x
    double xhi, hi;  // CS_Total at xhi
};

double round_sig(double v, int digits) { return std::strtod(strf("%.*e", digits - 1, v).c_str(), nullptr); }

// mu at E on the log-log line through a and b.
double loglog(const Point& a, const Point& b, double E) {
    const double t = std::log(E / a.E) / std::log(b.E / a.E);
    return std::exp(std::log(a.mu) + t * std::log(b.mu / a.mu));
}

class Builder {
public:
    explicit Builder(int Z) : Z_(Z) {
        u0_ = std::log(kEmin);
        n_ = static_cast<int>(std::ceil((std::log(kEmax) - u0_) / kStep));
        h_ = (std::log(kEmax) - u0_) / n_;
        g_.resize(n_ + 1);
        for (int i = 0; i <= n_; ++i) g_[i] = std::log(photo(Z_, energy(i)));
    }

    std::vector<Point> build() {
        find_jumps();
        find_knots();
        std::vector<Point> pts = assemble();
        refine(pts);
        return pts;
    }

private:
    double energy(int i) const { return i == n_ ? kEmax : i == 0 ? kEmin : std::exp(u0_ + i * h_); }
    double step(int i) const { return g_[i + 1] - g_[i]; }

    // A rise between two samples (photoabsorption falls between edges) that
    // is steep or stands out from its neighbours is narrowed down by taking,
    // again and again, the steepest of 32 sub-steps: a true jump keeps its
    // height there, a continuous rise does not.
    void find_jumps() {
        for (int i = 0; i < n_; ++i) {
            if (step(i) <= 1e-4) continue;
            const double around = std::max(i > 0 ? std::fabs(step(i - 1)) : 0.0, i + 1 < n_ ? std::fabs(step(i + 1)) : 0.0);
            if (step(i) < kSteep * h_ && step(i) < 3 * around) continue;
            double a = energy(i), b = energy(i + 1), ga = g_[i], gb = g_[i + 1];
            while (b - a > 1e-12 * b) {
                constexpr int kParts = 32;
                double best = -1e300, prev = ga, na = a, nb = b, nga = ga, ngb = gb;
                for (int k = 1; k <= kParts; ++k) {
                    const double e = k == kParts ? b : a + (b - a) * k / kParts;
                    const double ge = k == kParts ? gb : std::log(photo(Z_, e));
                    if (ge - prev > best) best = ge - prev, na = e - (b - a) / kParts, nb = e, nga = prev, ngb = ge;
                    prev = ge;
                }
                a = na, b = nb, ga = nga, gb = ngb;
            }
            // xraylib spreads some edges over a few eV of steep rise: the
            // upper branch starts where the rise ends.
            int j = i + 1;
            while (j < n_ && step(j) > kSteep * h_) ++j;
            const double xhi = j > i + 1 ? energy(j) : b;
            if (photo(Z_, xhi) / photo(Z_, a) > kMinJump) {
                jumps_.push_back({b, total(Z_, a), xhi, total(Z_, xhi)});
                jump_samples_.push_back({i, j});
            }
            i = j - 1;
        }
    }

    // Within each stretch between jumps the spline is one cubic per
    // tabulated interval, so third differences of the samples are constant
    // except for the few stencils that straddle a tabulated point.
    void find_knots() {
        int first = 0;
        for (const auto& [lo, hi] : jump_samples_) {
            knots_in(first, lo);
            first = hi;
        }
        knots_in(first, n_);
        std::sort(knots_.begin(), knots_.end(), [](const Point& p, const Point& q) { return p.E < q.E; });
    }

    void knots_in(int first, int last) {
        if (last - first < 6) return;
        std::vector<double> d3;
        for (int i = first; i + 3 <= last; ++i) d3.push_back(g_[i + 3] - 3 * g_[i + 2] + 3 * g_[i + 1] - g_[i]);
        auto changed = [&](size_t i) { return std::fabs(d3[i] - d3[i - 1]) > 1e-12 + 1e-7 * std::fabs(d3[i - 1]); };
        for (size_t i = 1; i < d3.size();) {
            if (!changed(i)) {
                ++i;
                continue;
            }
            const size_t c0 = i;
            size_t c1 = i;
            for (size_t j = i + 1; j < d3.size() && j - c1 < 4; ++j)
                if (changed(j)) c1 = j;
            // The stencils that change run from two samples below the
            // tabulated point to one above it.
            add_knot(u0_ + (first + 0.5 * static_cast<double>(c0 + c1) + 1.0) * h_);
            i = c1 + 1;
        }
    }

    // The tabulated energies are round numbers: take the 3-digit value when
    // it lies within the resolution of the estimate.
    void add_knot(double u) {
        const double est = std::exp(u);
        double E = round_sig(est, 3);
        if (std::fabs(std::log(E / est)) > 1.5 * h_) E = round_sig(est, 6);
        if (E <= kEmin * (1 + 1e-9) || E >= kEmax * (1 - 1e-9)) return;
        for (const Jump& j : jumps_)
            if (E > j.x * std::exp(-2 * h_) && E < j.xhi * std::exp(2 * h_)) return;  // the jump's end values stand for it
        knots_.push_back({E, total(Z_, E)});
    }

    struct Edge {
        double E;
        int jump = -1;  // index into jumps_, or -1 where xraylib shows no jump of its own
    };

    // Every EdgeEnergy in range; each jump goes to one edge within the
    // window, in order (a jump never passes its neighbour's edge), with the
    // most pairs and then the least total distance.
    std::vector<Edge> edges() const {
        std::vector<Edge> out;
        for (int shell = K_SHELL; shell <= Q3_SHELL; ++shell) {
            const double e = xrl_or0(EdgeEnergy, Z_, shell);
            if (e <= kEmin || e >= kEmax) continue;
            bool dup = false;
            for (const Edge& o : out) dup = dup || o.E == e;
            if (!dup) out.push_back({e});
        }
        std::sort(out.begin(), out.end(), [](const Edge& p, const Edge& q) { return p.E < q.E; });
        const size_t ne = out.size(), nj = jumps_.size();
        auto dist = [&](size_t a, size_t b) { return std::fabs(std::log(jumps_[b].x / out[a].E)); };
        auto near = [&](size_t a, size_t b) { return dist(a, b) < std::log1p(kMatchWindow); };
        // score = pairs - distance (distances stay far below 1)
        std::vector<std::vector<double>> f(ne + 1, std::vector<double>(nj + 1, 0.0));
        for (size_t a = 1; a <= ne; ++a)
            for (size_t b = 1; b <= nj; ++b) {
                f[a][b] = std::max(f[a - 1][b], f[a][b - 1]);
                if (near(a - 1, b - 1)) f[a][b] = std::max(f[a][b], f[a - 1][b - 1] + 1.0 - dist(a - 1, b - 1));
            }
        std::vector<bool> used(nj, false);
        for (size_t a = ne, b = nj; a > 0 && b > 0;) {
            if (near(a - 1, b - 1) && f[a][b] == f[a - 1][b - 1] + 1.0 - dist(a - 1, b - 1)) {
                out[a - 1].jump = static_cast<int>(b - 1);
                used[b - 1] = true;
                --a, --b;
            } else if (f[a][b] == f[a - 1][b]) {
                --a;
            } else {
                --b;
            }
        }
        // A jump far from every EdgeEnergy keeps its own place.
        for (size_t b = 0; b < nj; ++b)
            if (!used[b]) out.push_back({round_sig(jumps_[b].x, 6), static_cast<int>(b)});
        std::sort(out.begin(), out.end(), [](const Edge& p, const Edge& q) { return p.E < q.E; });
        return out;
    }

    // The smooth points (range ends and tabulated points) and, per edge,
    // either the jump's two end values or a placeholder, in table order.
    // Tabulated points between an edge and its displaced jump lie on the
    // other branch and are dropped.
    struct Raw {
        Point p;
        int edge = -1;  // edge index for the three kinds below, -1 for a smooth point
        enum Kind { Smooth, Below, Above, Plain } kind = Smooth;
    };

    std::vector<Point> assemble() const {
        const std::vector<Edge> es = edges();
        std::vector<Raw> raw;
        raw.push_back({{kEmin, total(Z_, kEmin)}});
        raw.push_back({{kEmax, total(Z_, kEmax)}});
        for (const Point& k : knots_) {
            bool skip = false;
            for (const Edge& e : es) {
                skip = skip || std::fabs(k.E - e.E) < 1e-9 * e.E;
                if (e.jump < 0) continue;
                const Jump& j = jumps_[e.jump];
                skip = skip || (k.E >= std::min(e.E, j.x) * (1 - 1e-9) && k.E <= std::max(e.E, j.xhi) * (1 + 1e-9));
            }
            if (!skip) raw.push_back({k});
        }
        for (size_t i = 0; i < es.size(); ++i) {
            const int e = static_cast<int>(i);
            if (es[i].jump < 0) {
                raw.push_back({{es[i].E, 0.0, false}, e, Raw::Plain});
            } else {
                const Jump& j = jumps_[es[i].jump];
                raw.push_back({{j.x, j.lo, false}, e, Raw::Below});
                raw.push_back({{j.xhi, j.hi, false}, e, Raw::Above});
            }
        }
        auto pos = [&](const Raw& r) { return r.edge >= 0 ? es[r.edge].E : r.p.E; };
        std::stable_sort(raw.begin(), raw.end(), [&](const Raw& a, const Raw& b) {
            if (pos(a) != pos(b)) return pos(a) < pos(b);
            return a.kind == Raw::Below && b.kind == Raw::Above;
        });
        // An edge without a jump of its own takes the interpolation between
        // its neighbours on both sides.
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i].kind != Raw::Plain) continue;
            size_t a = i, b = i;
            while (raw[a].kind == Raw::Plain) --a;
            while (raw[b].kind == Raw::Plain) ++b;
            raw[i].p.mu = loglog(raw[a].p, raw[b].p, raw[i].p.E);
        }
        // A jump's two branches are carried to the EdgeEnergy along the
        // log-log line through the jump's end value and the next point of
        // the same branch.
        std::vector<Point> out;
        for (size_t i = 0; i < raw.size(); ++i) {
            const Raw& r = raw[i];
            const double e = pos(r);
            if (r.kind == Raw::Smooth) {
                out.push_back(r.p);
            } else if (r.kind == Raw::Plain) {
                out.push_back(r.p);
                out.push_back(r.p);
            } else {
                const Point& other = r.kind == Raw::Below ? raw[i - 1].p : raw[i + 1].p;
                out.push_back({e, other.E == r.p.E ? r.p.mu : loglog(other, r.p, e), false});
            }
        }
        if (static_cast<int>(out.size()) > kMaxPairs)
            throw std::runtime_error(strf("emutable.dat: more than %d points for Z = %d", kMaxPairs, Z_));
        return out;
    }

    // Largest distance (in ln) between the chord of [a, b] and f, and where.
    template <class F>
    std::pair<double, double> worst(const Point& a, const Point& b, double fa, double fb, F f) const {
        constexpr int kProbes = 12;
        double err = 0.0, at = 0.0;
        for (int k = 1; k < kProbes; ++k) {
            const double E = a.E * std::pow(b.E / a.E, static_cast<double>(k) / kProbes);
            const double d = std::fabs(std::log(loglog({a.E, fa}, {b.E, fb}, E) / f(E)));
            if (d > err) err = d, at = E;
        }
        return {err, at};
    }

    // Adds CS_Total points where log-log interpolation between smooth
    // points misses it by more than kTarget, worst first, up to kMaxPairs;
    // intervals where the photoabsorption spline rings keep the chord.
    void refine(std::vector<Point>& pts) const {
        auto photo_f = [&](double E) { return photo(Z_, E); };
        auto total_f = [&](double E) { return total(Z_, E); };
        struct Gap {
            double err, at;
        };
        auto assess = [&](size_t i) -> Gap {
            const Point &a = pts[i], &b = pts[i + 1];
            if (!a.smooth || !b.smooth || b.E <= a.E) return {0.0, 0.0};
            if (worst(a, b, photo(Z_, a.E), photo(Z_, b.E), photo_f).first > kRinging) return {0.0, 0.0};
            const auto [err, at] = worst(a, b, a.mu, b.mu, total_f);
            return {err, at};
        };
        std::vector<Gap> gaps;
        for (size_t i = 0; i + 1 < pts.size(); ++i) gaps.push_back(assess(i));
        while (static_cast<int>(pts.size()) < kMaxPairs) {
            size_t w = 0;
            for (size_t i = 1; i < gaps.size(); ++i)
                if (gaps[i].err > gaps[w].err) w = i;
            if (gaps.empty() || gaps[w].err <= kTarget) break;
            double E = round_sig(gaps[w].at, 4);
            if (!(E > pts[w].E && E < pts[w + 1].E)) E = gaps[w].at;
            pts.insert(pts.begin() + static_cast<long>(w) + 1, Point{E, total(Z_, E)});
            gaps.insert(gaps.begin() + static_cast<long>(w) + 1, Gap{});
            gaps[w] = assess(w);
            gaps[w + 1] = assess(w + 1);
        }
    }

    int Z_;
    double u0_ = 0.0, h_ = 0.0;
    int n_ = 0;
    std::vector<double> g_;  // ln CS_Photo at the samples
    std::vector<Jump> jumps_;
    std::vector<std::pair<int, int>> jump_samples_;  // samples just below and just above each jump
    std::vector<Point> knots_;
};

void check(int Z, const std::vector<Point>& pts) {
    for (size_t i = 0; i < pts.size(); ++i) {
        if (!(pts[i].mu > 0.0) || !std::isfinite(pts[i].mu))
            throw std::runtime_error(strf("emutable.dat: bad value for Z = %d at %g keV", Z, pts[i].E));
        if (i > 0 && pts[i].E < pts[i - 1].E)
            throw std::runtime_error(strf("emutable.dat: energies out of order for Z = %d", Z));
        if (i > 1 && pts[i].E == pts[i - 2].E)
            throw std::runtime_error(strf("emutable.dat: three pairs at %g keV for Z = %d", pts[i].E, Z));
    }
}

}  // namespace

void write_massabs(const std::string& dir) {
    OutFile out(dir + "/emutable.dat");
    out.put("%d\n\n", kLastZ);
    for (int Z = 1; Z <= kLastZ; ++Z) {
        const std::vector<Point> pts = Builder(Z).build();
        check(Z, pts);
        out.put("Z= %d\n\n", Z);
        // Five pairs a line; the last number of a line is never shorter than
        // three characters and no blank follows it.
        for (size_t i = 0; i < pts.size(); ++i) {
            out.put("%s%s %s", i % 5 ? " " : "", exact(pts[i].E).c_str(), num(pts[i].mu, 6).c_str());
            if (i % 5 == 4 || i + 1 == pts.size()) out.put("\n");
        }
        out.put("\n");
    }
    out.close();
}

}  // namespace atomdata
