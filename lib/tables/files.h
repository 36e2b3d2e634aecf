// Opening input files. Only regular files are read: a directory, a device
// such as /dev/zero or a FIFO is refused before anything is read from it, so
// that no reader meets input that never ends.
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

// Opens a file for reading; an empty handle when it cannot be opened, and
// "%s is not a regular file \n" (fatal) when the path names anything but a
// regular file. Opening never waits: a FIFO without a writer is refused too.
File open_input(const std::string& path);

// open_input, with "Cannot open file %s \n" (fatal) when the file cannot be
// opened.
File openfile(const std::string& path);

}  // namespace xrf
