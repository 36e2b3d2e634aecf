list(APPEND XRF_SOURCES
  lib/intensity/jumpfactor.cc
)
