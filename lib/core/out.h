// Where a computation prints what does not stop it (a warning, a failed
// integration): straight to standard output, or into a buffer that the caller
// writes out later. Work done out of order (spectrum points spread over
// threads) buffers its prints and has them replayed in the serial order, so
// that standard output reads as it would after a serial run; a buffer that
// grows long waits for its turn and then hands over to standard output.
#pragma once

#include <cstddef>
#include <string>

namespace xrf {

// The turn of a buffered Out whose buffer has outgrown Out::kHeldBytes:
// wait() returns once everything that comes before the Out's prints is on
// standard output (or throws when those prints are no longer wanted).
class OutTurn {
public:
    virtual void wait() = 0;

protected:
    ~OutTurn() = default;
};

class Out {
public:
    // Straight to standard output.
    static Out direct() { return Out(false); }
    // Into the buffer.
    static Out buffered() { return Out(true); }
    // Into the buffer while it holds at most kHeldBytes; past that, once
    // turn.wait() has returned, the buffer and every later print straight
    // to standard output.
    static Out buffered(OutTurn& turn) {
        Out out(true);
        out.turn_ = &turn;
        return out;
    }
    static constexpr size_t kHeldBytes = size_t{1} << 16;
    // On to `to` as it comes, keeping a copy (text()) while the prints come
    // to at most `keep` bytes in all.
    static Out copying(Out& to, size_t keep) {
        Out out(true);
        out.to_ = &to;
        out.keep_ = keep;
        return out;
    }
    // Whether a copying Out's prints came to more than it keeps (its text is
    // then empty).
    bool dropped() const { return dropped_; }

    void printf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    bool is_buffered() const { return buffered_; }
    const std::string& text() const { return buf_; }
    // Writes the buffer to standard output and empties it.
    void replay();

private:
    explicit Out(bool buffered) : buffered_(buffered) {}
    void put(const std::string& s);

    bool buffered_;
    OutTurn* turn_ = nullptr;
    Out* to_ = nullptr;
    size_t keep_ = 0;
    bool dropped_ = false;
    std::string buf_;
};

}  // namespace xrf
