list(APPEND XRF_SOURCES
  lib/sample/complist.cc
  lib/sample/compounds.cc
  lib/sample/elayers.cc
  lib/sample/fields.cc
  lib/sample/samplefiles.cc
)
