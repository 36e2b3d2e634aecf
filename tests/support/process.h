// Running a program as a process under watch: its own process group, killed
// with the whole group after a time limit, standard output and standard
// error captured apart, standard input from a file, a device or a FIFO.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "support/testutil.h"

namespace xrf::test {

struct WatchedRun {
    bool exited = false;     // ended by exit(), not by a signal or the time limit
    int status = -1;         // exit status when exited
    bool timed_out = false;  // killed (with its group) at the time limit
    std::string out;
    std::string err;
};

namespace detail {

inline std::string slurp(std::FILE* f) {
    std::rewind(f);
    std::string s;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    return s;
}

}  // namespace detail

// Runs exe without arguments in dir, standard input from stdin_path
// ("/dev/null" for none). The run is killed, with every process of its
// group, when it takes longer than limit.
inline WatchedRun run_watched(const std::string& exe, const std::filesystem::path& dir,
                              const std::string& stdin_path = "/dev/null",
                              std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    WatchedRun r;
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    if (!out || !err) throw std::runtime_error("tmpfile failed");
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        setpgid(0, 0);
        const int in = open(stdin_path.c_str(), O_RDONLY);
        if (in < 0 || chdir(dir.c_str()) != 0) _exit(126);
        dup2(in, 0);
        dup2(fileno(out), 1);
        dup2(fileno(err), 2);
        execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    setpgid(pid, pid);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int wstatus = 0;
    for (;;) {
        const pid_t w = waitpid(pid, &wstatus, WNOHANG);
        if (w == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(-pid, SIGKILL);
            waitpid(pid, &wstatus, 0);
            r.timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    r.exited = !r.timed_out && WIFEXITED(wstatus);
    if (r.exited) r.status = WEXITSTATUS(wstatus);
    r.out = detail::slurp(out);
    r.err = detail::slurp(err);
    std::fclose(out);
    std::fclose(err);
    return r;
}

// A FIFO that a thread keeps feeding: first `prefix`, then `filler` for as
// long as a reader holds it open. The reader sees input that never ends.
class EndlessFifo {
public:
    EndlessFifo(std::filesystem::path path, std::string prefix, char filler) : path_(std::move(path)) {
        signal(SIGPIPE, SIG_IGN);
        if (mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
        writer_ = std::thread([this, prefix = std::move(prefix), filler] {
            const int fd = open(path_.c_str(), O_WRONLY);  // waits for the reader
            if (fd < 0) return;
            bool ok = write_all(fd, prefix);
            const std::string chunk(4096, filler);
            while (ok) ok = write_all(fd, chunk);
            close(fd);
        });
    }
    ~EndlessFifo() {
        // A reader that never came: open the FIFO ourselves so the writer
        // gets going, then drop it so the writer meets a broken pipe.
        const int fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd >= 0) close(fd);
        writer_.join();
        std::filesystem::remove(path_);
    }
    EndlessFifo(const EndlessFifo&) = delete;
    EndlessFifo& operator=(const EndlessFifo&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    static bool write_all(int fd, const std::string& s) {
        size_t done = 0;
        while (done < s.size()) {
            const ssize_t n = write(fd, s.data() + done, s.size() - done);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    std::filesystem::path path_;
    std::thread writer_;
};

}  // namespace xrf::test
