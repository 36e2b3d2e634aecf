#include "tables/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/error.h"

namespace xrf {

File open_input(const std::string& path) {
    // Non-blocking, so that opening a FIFO does not wait for a writer; the
    // flag is cleared again once the file is known to be regular.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return File();
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        fatal("%s is not a regular file \n", path.c_str());
    }
    const int flags = ::fcntl(fd, F_GETFL);
    std::FILE* f = flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ? nullptr : ::fdopen(fd, "r");
    if (!f) {
        ::close(fd);
        return File();
    }
    return File(f);
}

File openfile(const std::string& path) {
    File f = open_input(path);
    if (!f) fatal("Cannot open file %s \n", path.c_str());
    return f;
}

}  // namespace xrf
