list(APPEND XRF_SOURCES
  lib/numeric/expint.cc
  lib/numeric/quadfit.cc
  lib/numeric/quadrature.cc
  lib/numeric/simplex.cc
)
