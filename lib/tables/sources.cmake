list(APPEND XRF_SOURCES
  lib/tables/edges.cc
  lib/tables/elements.cc
  lib/tables/files.cc
  lib/tables/inputs.cc
  lib/tables/layermu.cc
  lib/tables/lines.cc
  lib/tables/loader.cc
  lib/tables/mass_absorption.cc
)
