list(APPEND XRF_SOURCES
  lib/intensity/jumpfactor.cc
  lib/intensity/primary.cc
  lib/intensity/secondary.cc
  lib/intensity/formfactor.cc
  lib/intensity/fitline.cc
)
