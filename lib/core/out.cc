#include "core/out.h"

#include <cstdarg>
#include <cstdio>

#include "core/format.h"

namespace xrf {

void Out::printf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    if (buffered_)
        buf_ += vcformat(fmt, ap);
    else
        std::vprintf(fmt, ap);
    va_end(ap);
    if (turn_ && buf_.size() > kHeldBytes) {
        turn_->wait();
        replay();
        buf_.shrink_to_fit();
        buffered_ = false;
        turn_ = nullptr;
    }
}

void Out::replay() {
    std::fwrite(buf_.data(), 1, buf_.size(), stdout);
    buf_.clear();
}

}  // namespace xrf
