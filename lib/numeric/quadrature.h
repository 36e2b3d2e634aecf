// Doubly adaptive Clenshaw-Curtis quadrature and its one- and two-dimensional
// wrappers.
//
// ccquad integrates f over [a, b]. On each subinterval the number of panels
// doubles from 4 up to 128, every earlier function value being reused; the
// decay of the last Chebyshev coefficients of the interpolant decides between
// accepting the estimate, doubling again and halving the subinterval.
// Subintervals are finished from left to right, depth first, each being
// allowed its share of the remaining absolute tolerance. The method is the
// doubly adaptive scheme of Oliver (Comput. J. 15, 1972): the error estimate
// h * |c| * sigma_n * K^3 follows from the geometric decay rate K of the
// coefficients, and a level's estimate is trusted only while K stays below
// the level's critical rate.
//
// Integrands are any callables: double(double) for one variable, double(double,
// double) for two. They carry their own parameters; nothing reads hidden
// state. All working storage of a call lives in the call (fixed arrays, no
// heap), so an integrand may itself run ccquad; the inner integral of
// rectquadp does.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <type_traits>

namespace xrf {

// The smallest relative tolerance every wrapper passes: 2^-64.
inline constexpr double kQuadTiny = 5.421010862427522e-20;

// Clenshaw recurrence: c_0/2 + sum_{k=1}^{n-1} c_k T_k(x) + c_n T_n(x)/2.
double chebsum(double x, const double* c, int n);

// Builds the tables of the n-panel rule (half = n/2, stride = 128/n): the
// cosines of the new odd multiples of pi/n in cosines[0..64], the
// coefficients 1/(k^2 - 1) of even k up to n in coefs[0..n] (coefs[0] = -1.0
// set beforehand), and the interior weights W_n(i), i = 1..half, in
// weights[half + i]. The end weights are coefs[n] = 1/(n^2 - 1). Sets
// known = n and returns 0.
int ccweights(int n, int half, int stride, int& known, double* cosines, double* weights, double* coefs);

namespace detail {

// Working storage of one ccquad call.
struct CCWork {
    static constexpr int kMaxN = 128;
    static constexpr int kStack = 65;  // pending right halves

    double v[kMaxN + 1];            // node values, v[i] = f(l + h (1 + cos(i pi/n)))
    double cosines[kMaxN / 2 + 1];  // cos(j pi/128), j = 0..64
    double weights[kMaxN + 1];      // W_n(i) at weights[n/2 + i]
    double coefs[kMaxN + 1];        // -1, 0, 1/3, 0, 1/15, ...
    double sigma[7];                // 16n/((n^2 - 1)(n^2 - 9)) per level 1..6
    int known = 0;                  // largest n with tables
    double stack_r[kStack];         // right end of a pending subinterval
    double stack_f[kStack];         // f at that right end
    int depth = 0;

    // sigma, the cosine table and the tables of n = 4.
    void setup();
    // Tables of the n-panel rule, built when n exceeds what is known.
    void tables(int n);
};

// The decay-rate rows per level 1..6: Kdiv, t1, t2, t3, Kcrit.
struct CCRow {
    double kdiv, t1, t2, t3, kcrit;
};
extern const CCRow kCCRows[7];

// Steps of one level that need no function value: the decay rate K of the
// tail coefficients, the level's error estimate (when K is at most Kcrit; it
// then scales noise by h) and the Clenshaw-Curtis estimate.
struct CCLevel {
    double K = 0.0;
    double err = 0.0;
    double noise = 0.0;
    bool trusted = false;  // K <= Kcrit: err holds this level's estimate
};
CCLevel cc_level(const CCWork& w, int n, int level, double h, double noise);
double cc_sum(const CCWork& w, int n, double h);

// At n > 4: the comparison with the previous level's estimate. flag is set
// when the difference d exceeds the previous error, and the mark then moves
// up to r; the error becomes d when the level's own estimate is not trusted
// or flag is set, and never exceeds d.
double cc_compare(double I, double Iprev, double errprev, const CCLevel& lev, double r, bool& flag, double& mark);

enum class CCNext { Accept, Double, Range };
// Accept when err is below noise or within the share q of the remaining
// tolerance; otherwise the range test when K exceeds Kdiv (always at n = 128),
// else double.
CCNext cc_next(double err, double noise, double q, double epsabs, double K, double kdiv, int n);

// Share of the remaining tolerance for [l, r] of a range ending at b.
inline double cc_share(double l, double r, double b) { return std::max((r - l) / (b - l), 0.1); }

// Spends the error of an accepted subinterval (at least noise) and adds its
// estimate; the remaining tolerance never falls below 0.1 * abserr.
void cc_spend(double err, double noise, double I, double& epsabs, double& abserr, double& result);

}  // namespace detail

// Integrates f over [a, b] (over [b, a] when a > b: the result is not
// negated). epsabs is the remaining absolute tolerance; the call lowers it as
// it spends error, never below 0.1 * abserr. The relative tolerance is
// max(epsrel, tiny). result and abserr are sums over the accepted
// subintervals. Returns 0 when done; 1 when a subinterval due for halving has
// a half-width below (b - a)/2^maxlev, when its halves would not be shorter
// in floating point, or when a 66th pending subinterval would be pushed; the
// sums then cover what was accepted before.
template <class F>
int ccquad(F&& f, double a, double b, double& epsabs, double epsrel, double tiny, int maxlev, double& result,
           double& abserr) {
    using detail::CCWork;
    result = 0.0;
    abserr = 0.0;
    if (a == b) return 0;
    if (a > b) std::swap(a, b);
    const double hmin = (b - a) / std::ldexp(1.0, maxlev);
    const double epsr = 16.0 * std::max(epsrel, tiny);

    CCWork w;
    w.setup();
    double* const v = w.v;
    v[0] = f(b);
    v[4] = f(a);
    double mark = a;
    double l = a, r = b;
    double Iprev = 0.0, errprev = 0.0;

    for (;;) {  // a subinterval [l, r] with v[0] = f(r) and v[4] = f(l)
        int n = 4, level = 1;
        bool flag = l < mark;
        const double q = detail::cc_share(l, r, b);
        const double h = (r - l) / 2;
        v[2] = f(l + h);
        double fmax = v[0], fmin = v[0];
        const auto take = [&fmax, &fmin](double y) {
            if (y > fmax)
                fmax = y;
            else if (y < fmin)
                fmin = y;
        };
        take(v[4]);
        take(v[2]);

        for (;;) {  // one level of n panels
            const int stride = CCWork::kMaxN / n;
            for (int i = 1; i < n / 2; i += 2) {  // the nodes new at this level, in pairs
                const double c = w.cosines[i * stride];
                v[i] = f(l + (1 + c) * h);
                take(v[i]);
                v[n - i] = f(l + (1 - c) * h);
                take(v[n - i]);
            }
            const detail::CCRow& row = detail::kCCRows[level];
            const detail::CCLevel lev =
                detail::cc_level(w, n, level, h, epsr * std::max(std::fabs(fmax), std::fabs(fmin)));
            const double K = lev.K;
            double noise = lev.noise;
            double err = lev.err;
            double I = 0.0;

            using detail::CCNext;
            CCNext next;
            if (n == 4 && K > row.kcrit) {
                next = CCNext::Range;
            } else {
                I = detail::cc_sum(w, n, h);
                if (n > 4) err = detail::cc_compare(I, Iprev, errprev, lev, r, flag, mark);
                next = detail::cc_next(err, noise, q, epsabs, K, row.kdiv, n);
            }
            if (next == CCNext::Range) {
                err = 2 * h * (fmax - fmin);
                if (err < noise || err <= q * epsabs) {
                    I = h * (fmax + fmin);
                    next = CCNext::Accept;
                } else {  // halve: the left half first, the right one pending
                    const double m = l + h;
                    if (h < hmin || !(l < m && m < r) || w.depth == CCWork::kStack) return 1;
                    w.stack_r[w.depth] = r;
                    w.stack_f[w.depth] = v[0];
                    ++w.depth;
                    r = m;
                    v[0] = v[n / 2];
                    v[4] = v[n];
                    break;
                }
            }
            if (next == CCNext::Accept) {
                // At n = 4 the first subinterval, and any left of the mark,
                // is doubled once more before it may be accepted.
                if (n == 4 && (flag || (l == a && r == b && w.depth == 0))) {
                    next = CCNext::Double;
                } else {
                    detail::cc_spend(err, noise, I, epsabs, abserr, result);
                    if (w.depth == 0) return 0;
                    --w.depth;
                    l = r;
                    r = w.stack_r[w.depth];
                    v[4] = v[0];
                    v[0] = w.stack_f[w.depth];
                    break;
                }
            }
            // Double the panels: every value moves to its place in the finer rule.
            for (int i = n; i >= 1; --i) v[2 * i] = v[i];
            n *= 2;
            ++level;
            errprev = std::max(err, noise);
            Iprev = I;
            w.tables(n);
        }
    }
}

// Inner integral of rectquadp at the x stored in the context: over [y0, y1]
// with a fresh absolute tolerance 1e-12 at every x.
template <class Ctx>
double rectfxyp(double y, const Ctx& ctx) {
    return ctx.f(ctx.x, y);
}

template <class Ctx>
double rectinnerp(double x, Ctx& ctx) {
    ctx.x = x;
    double e = 1e-12, result = 0.0, abserr = 0.0;
    if (ccquad([&ctx](double y) { return rectfxyp(y, ctx); }, ctx.y0, ctx.y1, e, 1e-14, kQuadTiny, 512, result,
               abserr) == 1) {
        ctx.fail();
        return 0.0;
    }
    return result;
}

// Context of rectquadp: the integrand, the rectangle, the current x and what
// reports a failed integration.
template <class F, class Fail>
struct RectCtxP {
    F& f;
    double x0, x1;
    double x;
    double y0, y1;
    Fail& fail;
};

// The failure report of the quadrature wrappers, on standard output.
inline void print_adapquad_error() { std::printf("Error in adapquad!\n"); }

// Integral of f(x, y) over [x0, x1] x [y0, y1], absolute tolerance eps for the
// outer integral. A failed inner integral calls fail() and counts 0.0 at that
// x; a failed outer one calls fail() and gives 0.0. fail() is there for
// callers whose prints must wait (work done out of order); it should print
// what print_adapquad_error prints.
template <class F, class Fail>
double rectquadp(double x0, double x1, double y0, double y1, double eps, F&& f, Fail&& fail) {
    RectCtxP<std::remove_reference_t<F>, std::remove_reference_t<Fail>> ctx{f, x0, x1, 0.0, y0, y1, fail};
    double result = 0.0, abserr = 0.0;
    if (ccquad([&ctx](double x) { return rectinnerp(x, ctx); }, x0, x1, eps, 1e-14, kQuadTiny, 512, result,
               abserr) == 1) {
        fail();
        return 0.0;
    }
    return result;
}

// The same with the failure printed: "Error in adapquad!".
template <class F>
double rectquadp(double x0, double x1, double y0, double y1, double eps, F&& f) {
    return rectquadp(x0, x1, y0, y1, eps, f, print_adapquad_error);
}

// One-dimensional integral. While the end values agree within 1e-15 and depth
// is not 0, the range is split at its midpoint (depth halved, each half with
// the full eps) before ccquad takes the pieces; a failure prints "Error in
// adapquad!" and gives 0.0 for that piece.
template <class F>
double adapquad(double a, double b, double eps, F&& f, int depth) {
    const double fa = f(a);
    const double fb = f(b);
    if (std::fabs(fa - fb) < 1e-15 && depth != 0) {
        const double m = (a + b) / 2.0;
        const double left = adapquad(a, m, eps, f, depth / 2);  // the left half first
        return left + adapquad(m, b, eps, f, depth / 2);
    }
    double result = 0.0, abserr = 0.0;
    if (ccquad(f, a, b, eps, 0.0, kQuadTiny, 512, result, abserr) == 1) {
        std::printf("Error in adapquad!\n");
        return 0.0;
    }
    return result;
}

template <class F>
double adapint(double a, double b, double eps, F&& f) {
    return adapquad(a, b, eps, f, 128);
}

// Record of the inner integrals of dblquad and rectquad: the current x and f.
template <class F>
struct XfRec {
    F& f;
    double x;
};

template <class F>
double dblfxy(double y, const XfRec<F>& rec) {
    return rec.f(rec.x, y);
}

template <class G1, class G2, class F>
struct DblCtx {
    G1& g1;
    G2& g2;
    F& f;
};

template <class Ctx>
double dblinner(double x, const Ctx& ctx) {
    XfRec<std::remove_reference_t<decltype(ctx.f)>> rec{ctx.f, x};
    const double lo = ctx.g1(x);
    const double hi = ctx.g2(x);
    double e = 1e-14, result = 0.0, abserr = 0.0;
    ccquad([&rec](double y) { return dblfxy(y, rec); }, lo, hi, e, 1e-13, kQuadTiny, 64, result, abserr);
    return result;
}

// Integral of f(x, y) over a <= x <= b, g1(x) <= y <= g2(x). Failures are not
// reported: the partial sums are used.
template <class G1, class G2, class F>
double dblquad(double a, double b, G1&& g1, G2&& g2, F&& f, double eps) {
    DblCtx<std::remove_reference_t<G1>, std::remove_reference_t<G2>, std::remove_reference_t<F>> ctx{g1, g2, f};
    double result = 0.0, abserr = 0.0;
    ccquad([&ctx](double x) { return dblinner(x, ctx); }, a, b, eps, 1e-13, kQuadTiny, 64, result, abserr);
    return result;
}

template <class F>
struct RectCtx {
    double c, d;
    F& f;
};

template <class Ctx>
double rectinner(double x, const Ctx& ctx) {
    XfRec<std::remove_reference_t<decltype(ctx.f)>> rec{ctx.f, x};
    double e = 1e-14, result = 0.0, abserr = 0.0;
    ccquad([&rec](double y) { return dblfxy(y, rec); }, ctx.c, ctx.d, e, 1e-13, kQuadTiny, 64, result, abserr);
    return result;
}

// Integral of f(x, y) over [a, b] x [c, d], with the tolerances of dblquad.
template <class F>
double rectquad(double a, double b, double c, double d, F&& f, double eps) {
    RectCtx<std::remove_reference_t<F>> ctx{c, d, f};
    double result = 0.0, abserr = 0.0;
    ccquad([&ctx](double x) { return rectinner(x, ctx); }, a, b, eps, 1e-13, kQuadTiny, 64, result, abserr);
    return result;
}

}  // namespace xrf
