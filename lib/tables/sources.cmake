list(APPEND XRF_SOURCES
  lib/tables/elements.cc
  lib/tables/files.cc
)
