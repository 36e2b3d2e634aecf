// Fatal faults. Library code never exits: it throws Fatal carrying the exact
// text the program prints (one or more lines); each main turns it into that
// text on standard output and exit status 1.
#pragma once

#include <exception>
#include <functional>
#include <string>

namespace xrf {

class Fatal : public std::exception {
public:
    explicit Fatal(std::string text) : text_(std::move(text)) {}
    const char* what() const noexcept override { return text_.c_str(); }
    const std::string& text() const noexcept { return text_; }

private:
    std::string text_;
};

// Throws Fatal with a printf-formatted text.
[[noreturn]] void fatal(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Runs a program body: returns its status, or prints the text of a Fatal on
// standard output and returns 1.
int run_main(const std::function<int()>& body);

}  // namespace xrf
