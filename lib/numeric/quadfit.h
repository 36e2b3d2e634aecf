// Quadratic fit around the simplex centre and the error analysis of a fit.
//
// Between simplex calls the fit drivers fit a quadratic surface
//   y = yzero + 2 a^T x + x^T B x,  x_i = (p_k(i) - c_k(i)) / q_i,
// to the objective through the centre c, the axial points x = +-e_i and the
// diagonal points x = +-(e_i + e_j). The minimum is predicted at
// x = -B^-1 a with value yzero - a^T B^-1 a, the variance-covariance matrix
// of the parameters is Q B^-1 Q * mse (Q = diag(q)), and the simplex is
// rebuilt around the centre with one vertex a step q along each axis.
// The state lives in the Simplex; every step is traced in the log.
#pragma once

#include <cstdio>

#include "numeric/simplex.h"

namespace xrf {

// Returns 0 when it rebuilt the simplex, 1 when it stopped early: the
// objective rejects the centre, a parameter counts as fixed, an axial point
// is still rejected where its halved step no longer moves it off the centre
// (the centre was replaced by a rejected lowest vertex: "\n\nno admissible
// axial point: the centre is rejected\n" in the log), a diagonal point is
// rejected, or B has a leading element without a finite reciprocal in some
// inversion pass. The simplex is unchanged after a return of 1.
int quadfit(Simplex& s, std::FILE* log, const Objective& objective);

// The summary block of the last quadratic fit.
void printquadfit(const Simplex& s, std::FILE* log);

// In-place inversion of the symmetric n x n matrix B, without pivoting (the
// curvature matrix of a minimum is positive definite). Returns false, with B
// partly transformed, when a pass meets a leading element whose reciprocal is
// not finite (0 among others).
bool invsym(double (&B)[kMaxPar][kMaxPar], int n);

}  // namespace xrf
