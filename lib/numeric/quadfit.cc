#include "numeric/quadfit.h"

#include <cmath>

namespace xrf {

bool invsym(double (&B)[kMaxPar][kMaxPar], int n) {
    const int m = n - 1;
    double w[kMaxPar];
    for (int pass = 0; pass < n; ++pass) {
        w[m] = 1.0 / B[0][0];
        if (!std::isfinite(w[m])) return false;
        for (int i = 0; i < m; ++i) w[i] = w[m] * B[0][i + 1];
        for (int i = 0; i < m; ++i) {
            B[i][m] = -w[m] * B[i + 1][0];
            for (int j = 0; j < m; ++j) B[i][j] = B[i + 1][j + 1] - w[j] * B[i + 1][0];
        }
        for (int i = 0; i <= m; ++i) B[m][i] = w[i];
    }
    return true;
}

namespace {

// Steps and free parameters: the mean distance of the vertices from the
// centre per parameter; a parameter whose spread is below 1e-16 of its
// centre value (or 0/0) is fixed. Returns the number of free parameters.
int free_parameters(Simplex& s, std::FILE* log) {
    const double* c = s.centroid.par;
    int nfree = 0;
    for (int j = 0; j < s.ndim(); ++j) {
        double sum = 0.0;
        for (int v = 0; v < s.nv(); ++v) sum += std::fabs(s.vertices[v].par[j] - c[j]);
        const double spread = sum / s.nv();
        if (!(std::fabs(spread / c[j]) >= 1e-16)) {  // 0/0 counts as fixed
            std::fprintf(log, "parameter %d is fixed\n", j);
        } else {
            s.q[nfree] = spread;
            s.freemap[nfree] = j;
            ++nfree;
        }
    }
    return nfree;
}

// The axial points c -+ q_i along each free parameter; a rejected side halves
// the step until both sides pass at the same step. A centre that the objective
// rejects (the lowest vertex put in its place was a rejected one, whose
// value 10000 undercuts every admissible value) cannot be helped by halving:
// once a halved step no longer moves the trial point off the centre, every
// further halving evaluates that same rejected point until the step is 0.
// The search gives up (false) at the first such point that is rejected, with
// the state the halving to 0 would have left (a minus-side step of 0).
bool axial_points(Simplex& s, std::FILE* log, const Objective& objective) {
    const double* c = s.centroid.par;
    const int* k = s.freemap;
    double* q = s.q;
    for (int i = 0; i < s.nfreeq; ++i) {
        Vertex trial = s.centroid;
        std::fprintf(log, "\nchecking q value %d, for parameter %d: ", i, k[i]);
        for (;;) {
            std::fputs("*", log);
            trial.par[k[i]] = c[k[i]] - q[i];
            while (objective(trial) != 0) {
                if (trial.par[k[i]] == c[k[i]] || q[i] == 0.0) {
                    q[i] = 0.0;
                    return false;
                }
                q[i] = q[i] / 2.0;
                trial.par[k[i]] = c[k[i]] - q[i];
            }
            s.yminus[i] = trial.val;
            double u = q[i];
            trial.par[k[i]] = u + c[k[i]];
            while (objective(trial) != 0) {
                if (trial.par[k[i]] == c[k[i]] || u == 0.0) return false;
                u = u / 2.0;
                trial.par[k[i]] = u + c[k[i]];
            }
            s.yplus[i] = trial.val;
            if (u == q[i]) break;
            q[i] = u;
        }
    }
    return true;
}

// The off-diagonal terms of B from the points +-(e_i + e_j); returns the
// number of rejected points.
int off_diagonal_terms(Simplex& s, std::FILE* log, const Objective& objective) {
    const double* c = s.centroid.par;
    const int* k = s.freemap;
    const double* q = s.q;
    auto& B = s.bmat;
    int errors = 0;
    for (int i = 1; i < s.nfreeq; ++i) {
        std::fprintf(log, "\ncalculating off-diag Bij for row %d: ", i);
        for (int j = 0; j < i; ++j) {
            std::fputs("*", log);
            Vertex trial = s.centroid;
            trial.par[k[i]] = c[k[i]] + q[i];
            trial.par[k[j]] = c[k[j]] + q[j];
            if (objective(trial) != 0) ++errors;
            const double y1 = trial.val;
            trial.par[k[i]] = c[k[i]] - q[i];
            trial.par[k[j]] = c[k[j]] - q[j];
            if (objective(trial) != 0) ++errors;
            const double y2 = trial.val;
            B[i][j] = ((y1 + y2) + 2.0 * s.yzero - s.yplus[i] - s.yminus[i] - s.yplus[j] - s.yminus[j]) * 0.25;
            B[j][i] = B[i][j];
        }
    }
    return errors;
}

// ymin = yzero - a^T Binv a and pmin = c - Q Binv a, summed in row order.
void predict_minimum(Simplex& s) {
    const auto& B = s.bmat;
    const double* a = s.avec;
    const int* k = s.freemap;
    const double* q = s.q;
    double ymin = s.yzero;
    Vertex pmin = s.centroid;
    for (int i = 0; i < s.nfreeq; ++i) {
        for (int j = 0; j < s.nfreeq; ++j) {
            ymin = ymin - (a[i] * B[i][j]) * a[j];
            pmin.par[k[i]] = pmin.par[k[i]] - (q[i] * B[i][j]) * a[j];
        }
    }
    s.ymin = ymin;
    s.pmin = pmin;
}

// The new simplex: the better of pmin and the centre, and one vertex a step
// q along each free parameter (evaluated, the result not examined).
void rebuild_simplex(Simplex& s, const Objective& objective) {
    const int n = s.nfreeq;
    s.copyvertex(s.vertices[n], s.pmin.val < s.centroid.val ? s.pmin : s.centroid);
    for (int i = 0; i < n; ++i) {
        Vertex& v = s.vertices[i];
        s.copyvertex(v, s.centroid);
        v.par[s.freemap[i]] = v.par[s.freemap[i]] + s.q[i];
        objective(v);
    }
}

}  // namespace

int quadfit(Simplex& s, std::FILE* log, const Objective& objective) {
    Vertex& centre = s.centroid;
    if (objective(centre) != 0) return 1;

    s.sortsimplex(s.nv());
    if (s.p_p[0]->val < centre.val) {
        s.copyvertex(centre, *s.p_p[0]);
        std::fputs("\n\nlowest vertex replaces centroid", log);
    }
    s.yzero = centre.val;
    std::fprintf(log, "\n\nlowest function value = yzero = %20.14e\n\n", s.yzero);
    s.printparvec(log, centre);
    std::fputs("\n", log);

    s.nfreeq = free_parameters(s, log);
    if (s.nv() != s.nfreeq + 1) {
        std::fputs("\nerror in count of free parameters\n", log);
        return 1;
    }
    const int n = s.nfreeq;
    std::fprintf(log, "\nq values for the %d free parameters out of %d total:\n", n, s.ndim());
    s.printfreevec(log, s.q);

    if (!axial_points(s, log, objective)) {
        std::fputs("\n\nno admissible axial point: the centre is rejected\n", log);
        return 1;
    }
    std::fputs("\n\nadjusted q values:\n", log);
    s.printfreevec(log, s.q);
    std::fputs("\nyplus values:\n", log);
    s.printfreevec(log, s.yplus);
    std::fputs("\nyminus values:\n", log);
    s.printfreevec(log, s.yminus);

    auto& B = s.bmat;
    for (int i = 0; i < n; ++i) {
        s.avec[i] = (s.yplus[i] - s.yminus[i]) * 0.25;
        s.bdiag[i] = ((s.yplus[i] + s.yminus[i]) - 2.0 * s.yzero) * 0.5;
        B[i][i] = s.bdiag[i];
    }
    std::fputs("\n<a> vector:\n", log);
    s.printfreevec(log, s.avec);
    std::fputs("\n<B> matrix diagonal:\n", log);
    s.printfreevec(log, s.bdiag);

    const int errors = off_diagonal_terms(s, log, objective);
    if (errors > 0) {
        std::fprintf(log, "\n\n%d function errors in <B> matrix calculation\n", errors);
        return 1;
    }
    std::fputs("\n\n<B> matrix:\n", log);
    s.printbmat(log, B);

    if (!invsym(B, n)) {
        std::fputs("\n\n<B> matrix cannot be inverted\n", log);
        return 1;
    }
    std::fputs("\n<B> matrix inverse:\n", log);
    s.printbmat(log, B);

    predict_minimum(s);
    if (objective(s.pmin) != 0) std::fputs("\nerror in y-pmin\n", log);
    s.ypmin = s.pmin.val;

    // With one free parameter no degree of freedom is left; its mse is yzero.
    s.mse = s.yzero / (n > 1 ? n - 1 : 1);
    s.rmswe = std::sqrt(s.mse);

    // Variance-covariance matrix in place of the inverse.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) B[i][j] = ((s.q[i] * B[i][j]) * s.q[j]) * s.mse;
    for (int i = 0; i < n; ++i) s.std_dev[i] = std::sqrt(B[i][i]);
    std::fputs("\nvariance-covariance matrix:\n", log);
    s.printbmat(log, B);

    std::fputs("\n\nCalculating for reconstructed simplex...\n\n", log);
    rebuild_simplex(s, objective);
    return 0;
}

void printquadfit(const Simplex& s, std::FILE* log) {
    std::fputs("\x01\x0c\n", log);  // then the title line, empty in every program
    std::fprintf(log, "\n\nsummary of results of quadratic fit\niteration number %d\n", s.iter);
    std::fprintf(log, "\nmean=%20.14e rms=%20.14e test=%20.14e\n", s.mean, s.rms, s.test);
    std::fprintf(log, "\nmse    = %20.14e   rms weighted error = %20.14e\n", s.mse, s.rmswe);
    std::fprintf(log, "\nyzero  = %20.14e\nymin   = %20.14e\ny-pmin = %20.14e\n\n", s.yzero, s.ymin, s.ypmin);
    std::fputs("free parm    q                centroid         pmin             std_dev\n", log);
    for (int i = 0; i < s.nfreeq; ++i) {
        const int k = s.freemap[i];
        std::fprintf(log, "%3d %3d %17.11e %17.11e %17.11e %17.11e\n", k, i, s.q[i], s.centroid.par[k],
                     s.pmin.par[k], s.std_dev[i]);
    }
}

}  // namespace xrf
