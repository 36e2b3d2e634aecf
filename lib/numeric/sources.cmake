list(APPEND XRF_SOURCES
  lib/numeric/quadfit.cc
  lib/numeric/quadrature.cc
  lib/numeric/simplex.cc
)
