list(APPEND XRF_SOURCES
  lib/intensity/coherent.cc
  lib/intensity/compton.cc
  lib/intensity/jumpfactor.cc
  lib/intensity/primary.cc
  lib/intensity/scatter.cc
  lib/intensity/secondary.cc
  lib/intensity/formfactor.cc
  lib/intensity/fitline.cc
)
