// Opening input files.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace xrf {

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
// An open stream, closed when the handle goes.
using File = std::unique_ptr<std::FILE, FileCloser>;

// Opens a file for reading; "Cannot open file %s \n" (fatal) when it cannot.
File openfile(const std::string& path);

}  // namespace xrf
