// Where a computation prints what does not stop it (a warning, a failed
// integration): straight to standard output, or into a buffer that the caller
// writes out later. Work done out of order (spectrum points spread over
// threads) buffers its prints and has them replayed in the serial order, so
// that standard output reads as it would after a serial run.
#pragma once

#include <string>

namespace xrf {

class Out {
public:
    // Straight to standard output.
    static Out direct() { return Out(false); }
    // Into the buffer.
    static Out buffered() { return Out(true); }

    void printf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    bool is_buffered() const { return buffered_; }
    const std::string& text() const { return buf_; }
    // Writes the buffer to standard output and empties it.
    void replay();

private:
    explicit Out(bool buffered) : buffered_(buffered) {}

    bool buffered_;
    std::string buf_;
};

}  // namespace xrf
