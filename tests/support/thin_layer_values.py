#!/usr/bin/env python3
"""High-precision values of the thickness-dependent closed forms for thin
layers, as tabled in tests/numeric/expint_test.cc (secgeom),
tests/intensity/scatter_test.cc (the scatter depth terms) and
tests/programs/multilayer_test.cc (sflayint and the interlayer kernels).

Each closed form is evaluated as written, with mpmath at 250 digits (the
cancellation at t = 1e-30 costs about 70), from the exact binary values of
the double inputs; `check` compares the closed forms with their defining
integrals at a few points (about half an hour).
Run: python3 tests/support/thin_layer_values.py [secgeom|depth|sflayint|kernels|check]
"""
import sys
import mpmath as mp

mp.mp.dps = 250

TS = [1e-4, 1e-6, 1e-8, 1e-9, 1e-10, 1e-11, 1e-12, 1e-14, 1e-16, 1e-20, 1e-25, 1e-30]


def F(x):
    """e^x E1(x); for x < 0 its real part -e^x Ei(-x)."""
    x = mp.mpf(x)
    if x > 0:
        return mp.exp(x) * mp.e1(x)
    return -mp.exp(x) * mp.ei(-x)


def secgeom(a, b, c, t):
    a, b, c, t = map(mp.mpf, (a, b, c, t))
    h = mp.exp(-(a + b) * t)
    K = (a + b) * c / (1 - h)
    E = mp.exp(-(a + c) * t)
    return K * (E * (-F(c * t) / (a * b) + F((c - b) * t) / ((a + b) * b) + F((a + c) * t) / ((a + b) * a))
                + mp.log(abs(1 + a / c)) / ((a + b) * a) + h * mp.log(abs(1 - b / c)) / ((a + b) * b))


def secgeom_integral(a, b, c, t):
    """c/(1 - e^-(a+b)t) int_0^t E1(cv) e^-av (1 - e^-(a+b)(t-v)) dv."""
    a, b, c, t = map(mp.mpf, (a, b, c, t))
    s = a + b
    f = lambda v: mp.e1(c * v) * mp.exp(-a * v) * (1 - mp.exp(-s * (t - v)))
    return c / (1 - mp.exp(-s * t)) * mp.quad(f, [0, t])


def depth(a, b, t, x, m, fwd):
    a, b, t, x, m = map(mp.mpf, (a, b, t, x, m))
    E = mp.exp(-(a + b) * t)
    if fwd:
        first = 1 / (x * b + m) + E / (x * a - m)
        if x == 0:
            return first
        return first - x * (a + b) * mp.exp(-(m / x + b) * t) / ((x * b + m) * (x * a - m))
    first = 1 / (m - x * a) + E / (-x * b - m)
    if x == 0:
        return first
    return first + x * (a + b) * mp.exp(-(a - m / x) * t) / ((x * b + m) * (x * a - m))


def depth_integral(a, b, t, x, m, fwd):
    """(a + b)/|x| times the double integral over the ordered depths."""
    a, b, t, x, m = map(mp.mpf, (a, b, t, x, m))
    ax = abs(x)
    if fwd:
        g = lambda z, zp: mp.exp(-a * z - m * (zp - z) / ax - b * zp)
        return (a + b) / ax * mp.quad(lambda zp: mp.quad(lambda z: g(z, zp), [0, zp]), [0, t])
    g = lambda z, zp: mp.exp(-a * z - m * (z - zp) / ax - b * zp)
    return (a + b) / ax * mp.quad(lambda z: mp.quad(lambda zp: g(z, zp), [0, z]), [0, t])


def sfterm(X, Y, e, f, g, h, a, b):
    t = e * X + g * h + f * Y
    B = e * a + b * f
    u = mp.exp((b - e) * X - (a + f) * Y - g * h)
    return (f / (a * B) * F((a / f + 1) * t) + e / (b * B) * F((1 - b / e) * t) - F(t) / (a * b)) * u


def sflayint(a, b, c, d, e, f, g, h):
    a, b, c, d, e, f, g, h = map(mp.mpf, (a, b, c, d, e, f, g, h))
    if h != 0:
        L = sfterm(0, 0, e, f, g, h, a, b)
    else:
        L = (mp.log(abs(a / f + 1)) * (f / a) + mp.log(abs(1 - b / e)) * (e / b)) * (-1 / (a * e + f * b))
    return sfterm(c, d, e, f, g, h, a, b) - sfterm(c, 0, e, f, g, h, a, b) - sfterm(0, d, e, f, g, h, a, b) + L


def sflayint_integral(a, b, c, d, e, f, g, h):
    a, b, c, d, e, f, g, h = map(mp.mpf, (a, b, c, d, e, f, g, h))
    return mp.quad(lambda X: mp.quad(lambda Y: mp.exp(b * X - a * Y) * mp.e1(e * X + f * Y + g * h), [0, d]),
                   [0, c])


def s(v):
    return mp.nstr(v, 17, min_fixed=0, max_fixed=0)


# secgeom: (a, b, c); c > b, c < b, a strongly absorbed enhancing line, and
# one absorbed within the layer (c t up to 10) while a t and b t are small.
SECGEOM = [(60.0, 90.0, 120.0), (150.0, 40.0, 25.0), (20.0, 30.0, 3000.0), (1.0, 2.0, 1e5)]

# Depth terms with s1 = 0.5, s2 = 0.25 (a = 2 mu0, b = 4 mui exactly):
# mu0 = 40, mui = 30, a = 80, b = 120. Compton: m = 50 any direction;
# coherent: m = mu0, Dfwd singular at x = s1, Dbwd at x = -(mu0/mui) s2;
# line scatter: m = mui, Dfwd singular at x = mui s1/mu0, Dbwd at -s2.
DEPTH_A, DEPTH_B = 80.0, 120.0
DEPTH_T = [1e-4, 1e-6, 1e-8, 1e-10, 1e-12, 1e-16, 1e-22, 1e-30]
DEPTH = [
    ("Compton", 50.0, [0.0, 1e-6, 0.2, 1.0], [0.0, -1e-6, -0.6, -1.0]),
    ("coherent", 40.0, [0.0, 0.5 - 1e-10, 0.5 + 1e-10, 1.0], [0.0, -(40.0 / 30.0) * 0.25 + 1e-10, -1e-10, -1.0]),
    ("line scatter", 30.0, [0.0, 0.375 - 1e-10, 0.375 + 1e-10, 1.0], [0.0, -0.25 - 1e-10, -0.25 + 1e-10, -1.0]),
]

# sflayint (a, b, c, d, e, f, g, h) with c or d (or both) the thin one.
SFL_T = [1e-4, 1e-6, 1e-8, 1e-10, 1e-12, 1e-16, 1e-22, 1e-30]
SFL = [
    ("thin analyte layer, adjacent", lambda t: (150.0, 100.0, t, 0.01, 200.0, 80.0, 0.0, 0.0)),
    ("thin analyte layer, 1 mg between", lambda t: (150.0, 100.0, t, 0.01, 200.0, 80.0, 60.0, 1e-3)),
    ("thin enhancing layer, adjacent", lambda t: (150.0, 100.0, 0.01, t, 200.0, 80.0, 0.0, 0.0)),
    ("thin enhancing layer, b > e", lambda t: (100.0, 300.0, 0.02, t, 200.0, 80.0, 60.0, 1e-3)),
    ("both thin, adjacent", lambda t: (150.0, 100.0, t, t, 200.0, 80.0, 0.0, 0.0)),
    ("both thin, 1 mg between", lambda t: (150.0, 100.0, t, t, 200.0, 80.0, 60.0, 1e-3)),
]


def main(what):
    if what == "secgeom":
        for a, b, c in SECGEOM:
            for t in TS:
                print(f"    {{{a}, {b}, {c}, {t!r}, {s(secgeom(a, b, c, t))}, {s(secgeom(b, a, c, t))}}},")
    elif what == "depth":
        for name, m, xf, xb in DEPTH:
            for fwd, xs in ((True, xf), (False, xb)):
                for x in xs:
                    vals = ", ".join(s(depth(DEPTH_A, DEPTH_B, t, x, m, fwd)) for t in DEPTH_T)
                    print(f'    {{"{name}", {str(fwd).lower()}, {m}, {x!r}, {{{vals}}}}},')
    elif what == "sflayint":
        for name, p in SFL:
            vals = ", ".join(s(sflayint(*p(t))) for t in SFL_T)
            print(f'    {{"{name}", {{{vals}}}}},')
    elif what == "kernels":
        # sfgeomdn(200, 100, 60, 150, 200, 80, 60, t, 0.01, 1e-3), a thin
        # analyte layer above, and sfgeomup(200, 100, 60, 300, 80, 200, 60, t,
        # 0.02, 1e-3), a thin analyte layer below: chi = 300.
        chi = mp.mpf(300)
        dn = [chi / mp.expm1(chi * t) * mp.exp(-mp.mpf(60) * mp.mpf(1e-3)) * sflayint(*SFL[1][1](t)) for t in SFL_T]
        up = [chi / -mp.expm1(-chi * t) * mp.exp(mp.mpf(60) * mp.mpf(1e-3)) * sflayint(*SFL[3][1](t)) for t in SFL_T]
        print("    {" + ", ".join(s(v) for v in dn) + "},")
        print("    {" + ", ".join(s(v) for v in up) + "},")
    elif what == "check":
        mp.mp.dps = 30
        def agree(x, y, what):
            assert abs(x - y) <= mp.mpf(10) ** -20 * abs(y), (what, x, y)
        with mp.workdps(120):
            for a, b, c in SECGEOM:
                for t in (1e-4, 1e-12):
                    agree(secgeom(a, b, c, t), secgeom_integral(a, b, c, t), ("secgeom", a, b, c, t))
            for fwd, x, m in ((True, 0.2, 50.0), (True, 0.5 - 1e-10, 40.0), (False, -0.6, 50.0),
                              (False, -0.25 + 1e-10, 30.0)):
                for t in (1e-4, 1e-12):
                    agree(depth(DEPTH_A, DEPTH_B, t, x, m, fwd), depth_integral(DEPTH_A, DEPTH_B, t, x, m, fwd),
                          ("depth", fwd, x, m, t))
            for name, p in SFL:
                for t in (1e-4, 1e-8):
                    agree(sflayint(*p(t)), sflayint_integral(*p(t)), (name, t))
        print("closed forms agree with the defining integrals")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "check")
