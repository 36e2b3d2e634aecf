list(APPEND XRF_SOURCES
)
list(APPEND XRF_SOURCES
  lib/numeric/expint.cc
)
