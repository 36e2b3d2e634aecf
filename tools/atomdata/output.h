// Writing the data files: printf-style output to a file that reports every
// failure, so a full disk never leaves a silently truncated table.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>

namespace atomdata {

class OutFile {
public:
    explicit OutFile(const std::string& path);
    ~OutFile();
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;

    [[gnu::format(printf, 2, 3)]] void put(const char* fmt, ...);
    void close();  // flushes and checks; the destructor closes without checking

private:
    std::string path_;
    std::FILE* f_ = nullptr;
};

[[gnu::format(printf, 1, 2)]] std::string strf(const char* fmt, ...);

// A number in "%#.*g" form: always with a decimal point, so never shorter
// than three characters (the mass-absorption reader needs that of the last
// number on a line).
std::string num(double v, int digits);

// The shortest text that reads back as exactly v (fixed-point where that
// needs at most 10 decimals, else "%.*g" with up to 10 digits).
std::string exact(double v);

}  // namespace atomdata
