/*
 * Clenshaw-Curtis quadrature on one range at n = 4, 8, ... up to kMaxN points, sharing one CCWork.
 * setup fills sigma and the seeds of the cosine table and builds the n = 4 tables; tables(n)
 * extends cosines, coefficients and weights only past the largest n already built. cc_level
 * estimates the decay of the interpolant's last Chebyshev coefficients, cc_sum forms the estimate,
 * cc_compare checks it against the previous level, cc_next decides accept, double or split, and
 * cc_spend books the error against the remaining tolerance.
 */
#include "numeric/quadrature.h"

#include <cmath>

namespace xrf {

double chebsum(double x, const double* c, int n) {
    double b2 = 0.0;
    // The c[n] term starts halved, so the sum is c0/2 + sum c_k T_k(x) + c_n T_n(x)/2.
    double b1 = c[n] / 2;
    for (int k = n - 1; k >= 1; --k) {
        const double t = 2 * x * b1 - b2 + c[k];
        b2 = b1;
        b1 = t;
    }
    return x * b1 - b2 + c[0] / 2;
}

// W_n(i) = (4/n) (1/2 + sum_{even k=2}^{n-2} cos(k i pi/n)/(1 - k^2)
//                 + cos(i pi)/(2 (1 - n^2))),
// the Clenshaw-Curtis weight of node i on [-1, 1], as -4/n times the Chebyshev
// sum of the coefficients -1, 0, 1/3, 0, 1/15, ..., 1/(n^2 - 1).
int ccweights(int n, int half, int stride, int& known, double* cosines, double* weights, double* coefs) {
    const double pi = 4.0 * std::atan(1.0);
    // Only odd i are new: even i at this n were filled at n/2 through the doubled stride.
    for (int i = 1; i <= half - 1; i += 2) cosines[i * stride] = std::cos(i * pi / n);
    for (int k = known / 2 + 2; k <= n; k += 2) {
        coefs[k - 1] = 0.0;
        coefs[k] = 1.0 / (k * k - 1);
    }
    // Each n stores its weights in slots half+1..n, so the levels do not overwrite one another.
    for (int i = 1; i <= half; ++i) weights[half + i] = chebsum(cosines[i * stride], coefs, n) * (-4) / n;
    known = n;
    return 0;
}

namespace detail {

// Thresholds of the decay rate per level (index 1..6 for n = 4..128).
const CCRow kCCRows[7] = {
    {0.0, 0.0, 0.0, 0.0, 0.0},
    {0.455, 0.272, 0.606, 0.811, 0.908},
    {0.55, 0.144, 0.257, 0.376, 0.511},
    {0.667, 0.243, 0.366, 0.449, 0.522},
    {0.78, 0.283, 0.468, 0.565, 0.624},
    {0.855, 0.29, 0.494, 0.634, 0.714},
    {-1.0, 0.292, 0.499, 0.644, 0.745},
};

void CCWork::setup() {
    for (int level = 1, n = 4; level <= 6; ++level, n *= 2)
        sigma[level] = 16.0 * n / ((n * n - 1.0) * (n * n - 9.0));
    sigma[0] = 0.0;
    for (double& c : cosines) c = 0.0;
    cosines[0] = 1.0;
    cosines[kMaxN / 2] = 0.0;
    coefs[0] = -1.0;
    known = 0;
    depth = 0;
    tables(4);
}

void CCWork::tables(int n) {
    if (n > known) ccweights(n, n / 2, kMaxN / n, known, cosines, weights, coefs);
}

CCLevel cc_level(const CCWork& w, int n, int level, double h, double noise) {
    const int stride = CCWork::kMaxN / n;
    // |c_j| of the interpolant; the cosine table covers [0, pi/2] only.
    const auto coef = [&](int j) {
        // Past the table's pi/2, cos(j pi/n) is taken as -cos((n-j) pi/n).
        const double x = 2 * j < n ? w.cosines[j * stride] : -w.cosines[(n - j) * stride];
        return std::fabs(chebsum(x, w.v, n)) / (n / 2);
    };
    const double an = std::fabs(chebsum(-1.0, w.v, n)) / n;
    const double a2 = coef(n - 2);
    const double a4 = coef(n - 4);
    // n = 4 has no c_{n-6}.
    const double a6 = n > 4 ? coef(n - 6) : 0.0;

    double K = 0.0;
    const auto rate = [&K, noise](double p, double q) {
        if (q > noise)
            K = std::max(K, p / q);
        else if (p > noise)
            K = 1.0;
    };
    rate(an, a2);
    rate(a2, a4);
    if (n > 4) rate(a4, a6);

    CCLevel out;
    out.K = K;
    out.noise = noise;
    const CCRow& row = kCCRows[level];
    // K is never negative, so a negative kcrit always leaves the level untrusted, with err left at
    // its default.
    if (K > row.kcrit) return out;

    double c = a4;
    if (n > 4 && a4 < noise) c = K * a6;
    // With four negligible, the next coefficient is scaled up by one ratio.
    double err = h * c * w.sigma[level] * (K * K * K);
    // Doubled once per threshold exceeded, starting at Kdiv.
    for (const double t : {row.kdiv, row.t1, row.t2, row.t3, row.kcrit}) {
        if (!(K > t)) break;
        err *= 2;
    }
    out.err = err;
    out.noise = noise * h;
    out.trusted = true;
    return out;
}

double cc_sum(const CCWork& w, int n, double h) {
    const int half = n / 2;
    // Both endpoints carry weight 1/(n^2 - 1); the middle node is alone in slot n.
    double s = (w.v[0] + w.v[n]) / (n * n - 1) + w.weights[half + half] * w.v[half];
    for (int i = 1; i < half; ++i) s += w.weights[half + i] * (w.v[i] + w.v[n - i]);
    return h * s;
}

double cc_compare(double I, double Iprev, double errprev, const CCLevel& lev, double r, bool& flag, double& mark) {
    const double d = std::fabs(I - Iprev);
    flag = d > errprev;
    if (flag && mark < r) mark = r;
    double err = lev.err;
    if (!lev.trusted || flag) err = d;
    return std::min(err, d);
}

CCNext cc_next(double err, double noise, double q, double epsabs, double K, double kdiv, int n) {
    if (err < noise || err <= q * epsabs) return CCNext::Accept;
    return (K > kdiv || n == CCWork::kMaxN) ? CCNext::Range : CCNext::Double;
}

void cc_spend(double err, double noise, double I, double& epsabs, double& abserr, double& result) {
    err = std::max(err, noise);
    abserr += err;
    epsabs -= err;
    // The budget never falls below a tenth of the error already spent.
    if (epsabs < 0.1 * abserr) epsabs = 0.1 * abserr;
    result += I;
}

}  // namespace detail
}  // namespace xrf
