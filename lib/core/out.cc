/*
 * put routes each print: when unbuffered it goes straight to stdout; a copying Out forwards it and
 * keeps a copy until the total would pass keep_, then drops the copy for good; otherwise the text
 * joins the buffer, and a buffer with a turn that passes kHeldBytes waits, replays and turns
 * direct.
 */
#include "core/out.h"

#include <cstdarg>
#include <cstdio>

#include "core/format.h"

namespace xrf {

void Out::printf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    if (!buffered_) {
        std::vprintf(fmt, ap);
        va_end(ap);
        return;
    }
    const std::string s = vcformat(fmt, ap);
    va_end(ap);
    put(s);
}

void Out::put(const std::string& s) {
    if (!buffered_) {
        std::fwrite(s.data(), 1, s.size(), stdout);
        return;
    }
    if (to_) {
        to_->put(s);
        if (dropped_) return;
        if (buf_.size() + s.size() <= keep_) {
            buf_ += s;
        } else {
            dropped_ = true;
            std::string().swap(buf_);
        }
        return;
    }
    buf_ += s;
    if (turn_ && buf_.size() > kHeldBytes) {
        turn_->wait();
        replay();
        std::string().swap(buf_);
        buffered_ = false;
        turn_ = nullptr;
    }
}

void Out::replay() {
    std::fwrite(buf_.data(), 1, buf_.size(), stdout);
    buf_.clear();
}

}  // namespace xrf
