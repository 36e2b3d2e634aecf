#include "tables/files.h"

#include "core/error.h"

namespace xrf {

File openfile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) fatal("Cannot open file %s \n", path.c_str());
    return File(f);
}

}  // namespace xrf
