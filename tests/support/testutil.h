// Small helpers shared by the tests: temporary working directories, text
// streams from strings, fatal-error expectations and running programs.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>
#include <string>

#include "core/error.h"

namespace xrf::test {

namespace fs = std::filesystem;

// A fresh directory under the system temp dir, removed with its contents.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "xrf-test-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    fs::path operator/(const std::string& rel) const { return path_ / rel; }

private:
    fs::path path_;
};

inline void write_file(const fs::path& p, const std::string& content) {
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << content;
}

inline std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A read-only stream holding the text; closed when the handle goes.
struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

inline FileHandle text_stream(const std::string& text) {
    std::FILE* f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    return FileHandle(f);
}

// The numbers of a text, one row per line.
inline std::vector<std::vector<double>> numbers_by_line(const std::string& text) {
    std::vector<std::vector<double>> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        std::vector<double> row;
        std::string w;
        while (l >> w) row.push_back(std::strtod(w.c_str(), nullptr));
        rows.push_back(row);
    }
    return rows;
}

// Everything written to a stream so far.
inline std::string stream_text(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string s;
    int ch;
    while ((ch = std::fgetc(f)) != EOF) s.push_back(static_cast<char>(ch));
    return s;
}

// Changes the working directory for the lifetime of the object.
class ScopedCwd {
public:
    explicit ScopedCwd(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
    ~ScopedCwd() { fs::current_path(old_); }

private:
    fs::path old_;
};

// Runs f and returns the text of the Fatal it throws ("" when none).
inline std::string fatal_text(const std::function<void()>& f) {
    try {
        f();
    } catch (const Fatal& e) {
        return e.text();
    }
    return "";
}

// Captures what f prints on standard output.
inline std::string captured_stdout(const std::function<void()>& f) {
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    try {
        f();
    } catch (...) {
        std::fflush(stdout);
        testing::internal::GetCapturedStdout();
        throw;
    }
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

struct ProcessResult {
    int status = -1;
    std::string out;
};

// Runs a program in a working directory with the given standard input and
// returns its exit status and standard output.
inline ProcessResult run_process(const std::string& exe, const fs::path& dir, const std::string& input = "") {
    const fs::path in = dir / ".stdin";
    const fs::path out = dir / ".stdout";
    write_file(in, input);
    const std::string cmd = "cd '" + dir.string() + "' && '" + exe + "' < .stdin > .stdout 2>&1";
    const int rc = std::system(cmd.c_str());
    ProcessResult r;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = read_file(out);
    fs::remove(in);
    fs::remove(out);
    return r;
}

// Path of a built program, relative to the build directory.
inline std::string program_path(const std::string& rel) { return std::string(XRF_BINARY_DIR) + "/" + rel; }

// Copies the named files (paths relative to from) into to, so that a test
// works on an example's own inputs and not on what a run left beside them.
inline void copy_files(const fs::path& from, const fs::path& to, const std::vector<std::string>& rels) {
    for (const std::string& rel : rels) {
        fs::create_directories((to / rel).parent_path());
        fs::copy_file(from / rel, to / rel, fs::copy_options::overwrite_existing);
    }
}

// Symlinks every generated atomic data file (and scattercoefs/) into dir.
inline void link_atomdata(const fs::path& dir) {
    for (const auto& e : fs::directory_iterator(XRF_ATOMDATA_DIR)) {
        const fs::path target = dir / e.path().filename();
        if (!fs::exists(target)) fs::create_symlink(e.path(), target);
    }
}

}  // namespace xrf::test
