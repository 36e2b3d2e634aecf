list(APPEND XRF_SOURCES
  lib/core/error.cc
  lib/core/finite.cc
  lib/core/format.cc
  lib/core/out.cc
  lib/core/parallel.cc
  lib/core/textio.cc
)
