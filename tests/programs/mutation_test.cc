// Every program on a few hundred mutations of its example inputs: byte
// flips, truncations, duplicated and deleted lines, numbers replaced by
// huge, tiny and non-finite ones. Whatever the input, a run must end by
// itself (within a time limit that kills its whole process group) with exit
// status 0 or 1, write nothing on standard error (where the sanitizers
// report), and present no NaN or infinity as a result: none in its result
// files, none on standard output but in the final message of a failed run
// (which may quote the offending input).
//
// The mutations come from a deterministic generator with a fixed start, so
// every run is the same run each time; a failure prints what was mutated.
//
// Adding a program: append one row to kSubjects below with its binary, its
// example directory, the example files it reads (".stdin" for its console
// answers) and the number of runs. Its result files need no listing: every
// file a run leaves in the working directory that is not an input of the
// example is checked, but for the logs the row names. A program too slow
// on its example takes reduced inputs: the row gives new contents for some of
// the example's files (a spectrum of a few points, fewer lines), mutated in
// their place. The runs of a row are cut into test cases of per_case runs,
// so that ctest spreads them over its jobs. Under the sanitizers a run takes
// about 0.4 s of processor time (a fit about 3 s, rxifit's two about 6 s):
// keep the sum over the rows near four minutes of processor time, a minute
// or two on three jobs.
// The other builds run each case three times over (mutation_scale below).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/format.h"
#include "support/process.h"
#include "support/testutil.h"

namespace xrf {
namespace {

namespace fs = std::filesystem;

struct Subject {
    const char* name;
    const char* binary;   // relative to the build directory
    const char* example;  // under examples/
    std::vector<std::string> inputs;  // mutated; ".stdin" stands for the console answers
    std::string answers;              // standard input of every run, before mutation
    int runs;
    int per_case = 40;  // runs per test case (fewer for a slow program, so that its cases spread)
    // Logs among the files a run writes: diagnostics, not results, left
    // unchecked (the quadratic fit logs the square root of a variance
    // estimate as it comes, NaN when the estimate is negative).
    std::vector<std::string> logs = {};
    // Contents that replace the example's files of these names before mutation.
    std::map<std::string, std::string> reduced = {};
};

// Two points of the examples' tube spectrum (10 and 20 keV), for a program
// whose scatter terms take far too long on all two hundred.
constexpr const char* kTwoPointSpectrum =
    "2\n"
    "10.0000 2.659973e+01\n"
    "20.0000 8.953317e+00\n";

const std::vector<Subject>& subjects() {
    static const std::vector<Subject> kSubjects = {
        {"intsplit", "programs/intensity/intsplit", "steel",
         {"spectrum.dat", "data/pwsettings.dat", "data/deflines.dat", "data/simsampl.dat", "data/complist.dat"}, "",
         100},
        // The two calibration programs share all but their variant: fewer runs each.
        {"calslope", "programs/calib/calslope", "calib",
         {"spectrum.dat", "data/pwsettings.dat", "data/deflines.dat", "data/concset.dat", "data/intset.dat",
          "data/complist.dat"},
         "", 70},
        {"caltrace", "programs/calib/caltrace", "calib",
         {"spectrum.dat", "data/pwsettings.dat", "data/deflines.dat", "data/concset.dat", "data/intset.dat",
          "data/complist.dat"},
         "", 40},
        {"massabs", "programs/massabs/massabs", "steel", {".stdin", "data/brass.dat", "data/complist.dat"},
         "brass.dat\nC\nCu\nka\n", 100},
        {"intlayer", "programs/intensity/intlayer", "intlayer",
         {"spectrum.dat", "data/pwsettings.dat", "data/deflines.dat", "data/simsampl.dat", "data/complist.dat"}, "",
         70},
        {"alphaconc", "programs/alpha/alphaconc", "alphaconc",
         {"spectrum.dat", "data/pwsettings.dat", "data/lines.dat", "data/sample.dat", "data/complist.dat"}, "", 60},
        {"alphathick", "programs/alpha/alphathick", "alphathick",
         {"spectrum.dat", "data/pwsettings.dat", "data/lines.dat", "data/sample.dat", "data/complist.dat"}, "", 60},
        {"alphafit", "programs/alpha/alphafit", "alphafit",
         {"spectrum.dat", "data/pwsettings.dat", "data/lines.dat", "data/sample.dat", "data/complist.dat"}, "", 30, 10,
         {"data/converge.dat"}},
        // intscat on reduced inputs (its scatter terms take half a minute on
        // the example): one line, two spectrum points, about a second a run
        // under the sanitizers.
        {"intscat", "programs/intensity/intscat", "steel",
         {"spectrum.dat", "data/pwsettings.dat", "data/deflines.dat", "data/simsampl.dat", "data/complist.dat"}, "",
         18, 3, {}, {{"spectrum.dat", kTwoPointSpectrum}, {"data/deflines.dat", "Ni ka 1.0\n"}}},
        // rxifit on reduced inputs: its second fit evaluates the scatter terms
        // dozens of times. One spectrum point (10 keV), the line Ni ka of a
        // nickel film whose mass thickness is the one free parameter, measured
        // as intscat computes it for 0.004 g/cm², so that both fits stop by
        // their tolerance: about 6 s a run under the sanitizers, about 25 s
        // when a mutation makes the second fit run to its cap.
        {"rxifit", "programs/rxifit/rxifit", "rxifit",
         {"spectrum.dat", "data/pwsettings.dat", "data/lines.dat", "data/sample.dat", "data/complist.dat"}, "", 36,
         4, {"data/converge.dat"},
         {{"spectrum.dat", "1\n10.0000 2.659973e+01\n"},
          {"data/lines.dat", "Ni ka 1.0 7.758625e-01\n"},
          {"data/sample.dat", "1\n1 0.0042 0\nNi 1.0 1\n"}}},
    };
    return kSubjects;
}

// Each case runs scale times its count of mutations: 1 under the
// sanitizers, where runs are slow, 3 in the other builds;
// XRF_MUTATION_SCALE=k (a whole number) sets it, for a thorough search by
// hand. The cases and their names stay the same.
int mutation_scale() {
#if defined(__SANITIZE_ADDRESS__)
    int k = 1;
#else
    int k = 3;
#endif
    if (const char* v = std::getenv("XRF_MUTATION_SCALE")) k = std::atoi(v);
    return k > 0 ? k : 1;
}

// One test case: runs [first, first + count) of a subject.
struct Case {
    size_t subject;
    int first;
    int count;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> kCases = [] {
        std::vector<Case> v;
        for (size_t s = 0; s < subjects().size(); ++s)
            for (int first = 0; first < subjects()[s].runs; first += subjects()[s].per_case)
                v.push_back({s, first, std::min(subjects()[s].per_case, subjects()[s].runs - first)});
        return v;
    }();
    return kCases;
}

// The slowest run (rxifit's second fit at its cap) takes about 25 s under
// the sanitizers; the limit leaves room for a loaded machine.
constexpr auto kTimeLimit = std::chrono::seconds(120);
constexpr std::uint32_t kFixedStart = 20261215u;

// The replacements of a number: huge, tiny, zero, negative and non-finite.
const char* const kOddNumbers[] = {"nan",  "-nan", "inf", "-inf",       "1e999",       "-1e999",
                                   "1e308", "-1e308", "1e-320", "0",     "-0",          "-1",
                                   "1e30", "1e-30", "2147483647", "-2147483648", "99999999999999999999"};

// Deterministic choices: the generator's own output, reduced by modulo (the
// standard fixes mt19937's sequence, not that of its distributions).
class Choices {
public:
    explicit Choices(std::uint32_t start) : gen_(start) {}
    size_t below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(gen_() % n); }

private:
    std::mt19937 gen_;
};

// Start offsets of the lines of a text.
std::vector<size_t> line_starts(const std::string& s) {
    std::vector<size_t> v{0};
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] == '\n' && i + 1 < s.size()) v.push_back(i + 1);
    return v;
}

size_t line_end(const std::string& s, size_t start) {
    const size_t nl = s.find('\n', start);
    return nl == std::string::npos ? s.size() : nl + 1;
}

// White-space-delimited tokens that start like a number: [start, end).
std::vector<std::pair<size_t, size_t>> number_tokens(const std::string& s) {
    std::vector<std::pair<size_t, size_t>> v;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        const size_t b = i;
        while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        if (b < i && (std::isdigit(static_cast<unsigned char>(s[b])) || s[b] == '-' || s[b] == '+' || s[b] == '.'))
            v.emplace_back(b, i);
    }
    return v;
}

// One mutation of text; returns what it did.
std::string mutate(std::string& text, Choices& c) {
    const char* const kBytes = "\0\n \t-+.eE09x";
    switch (c.below(6)) {
    case 0: {
        if (text.empty()) break;
        const size_t at = c.below(text.size());
        text[at] = static_cast<char>(text[at] ^ (1 << c.below(8)));
        return cformat("flip a bit of byte %zu", at);
    }
    case 1: {
        if (text.empty()) break;
        const size_t at = c.below(text.size());
        text[at] = kBytes[c.below(12)];
        return cformat("replace byte %zu by %d", at, text[at]);
    }
    case 2: {
        const size_t at = c.below(text.size() + 1);
        text.resize(at);
        return cformat("truncate at %zu", at);
    }
    case 3: {
        const auto starts = line_starts(text);
        const size_t k = c.below(starts.size());
        const size_t b = starts[k], e = line_end(text, b);
        std::string line = text.substr(b, e - b);
        if (!line.empty() && line.back() != '\n') line += '\n';
        text.insert(b, line);
        return cformat("duplicate line %zu", k + 1);
    }
    case 4: {
        const auto starts = line_starts(text);
        const size_t k = c.below(starts.size());
        const size_t b = starts[k];
        text.erase(b, line_end(text, b) - b);
        return cformat("delete line %zu", k + 1);
    }
    default: {
        const auto tok = number_tokens(text);
        if (tok.empty()) break;
        const auto [b, e] = tok[c.below(tok.size())];
        const char* odd = kOddNumbers[c.below(std::size(kOddNumbers))];
        const std::string old = text.substr(b, e - b);
        text.replace(b, e - b, odd);
        return cformat("number %s at %zu becomes %s", old.c_str(), b, odd);
    }
    }
    return "nothing (empty text)";
}

// A NaN or infinity as printf writes it: "nan", "-nan", "inf", "-inf" as a
// word of its own (any case).
bool holds_nonfinite(const std::string& s) {
    auto letter = [&](size_t i) { return std::isalpha(static_cast<unsigned char>(s[i])) != 0; };
    for (size_t i = 0; i + 3 <= s.size(); ++i) {
        std::string w = s.substr(i, 3);
        for (char& ch : w) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (w != "nan" && w != "inf") continue;
        if ((i == 0 || !letter(i - 1)) && (i + 3 == s.size() || !letter(i + 3))) return true;
    }
    return false;
}

// Standard output without the final message of a failed run.
std::string results_part(const std::string& out, int status) {
    if (status != 1) return out;
    std::string s = out;
    if (!s.empty() && s.back() == '\n') s.pop_back();
    const size_t nl = s.rfind('\n');
    return nl == std::string::npos ? std::string() : s.substr(0, nl + 1);
}

// The example's files, relative to its directory.
std::map<std::string, std::string> example_files(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = test::read_file(e.path());
    return files;
}

class Mutation : public ::testing::TestWithParam<size_t> {};

TEST_P(Mutation, EndsCleanlyWithoutNonFiniteResults) {
    const Case& cs = cases()[GetParam()];
    const Subject& sub = subjects()[cs.subject];
    auto example = example_files(fs::path(XRF_SOURCE_DIR) / "examples" / sub.example);
    for (const auto& [name, text] : sub.reduced) example.at(name) = text;
    // Each case its own fixed start, so that a case runs the same mutations
    // whichever cases run beside it.
    Choices choose(kFixedStart + static_cast<std::uint32_t>(1000 * cs.subject + static_cast<size_t>(cs.first)));
    test::TempDir scratch;
    int failures = 0;
    const int scale = mutation_scale();
    for (int run = cs.first * scale; run < (cs.first + cs.count) * scale && failures < 5; ++run) {
        std::map<std::string, std::string> files = example;
        files[".stdin"] = sub.answers;
        std::string done;
        const size_t n = 1 + choose.below(3);
        for (size_t k = 0; k < n; ++k) {
            const std::string& name = sub.inputs[choose.below(sub.inputs.size())];
            done += name + ": " + mutate(files[name], choose) + "; ";
        }
        const fs::path dir = scratch / cformat("run%d", run);
        for (const auto& [name, text] : files)
            if (name != ".stdin") test::write_file(dir / name, text);
        test::link_atomdata(dir);
        test::write_file(scratch / "stdin", files[".stdin"]);

        const auto r = test::run_watched(test::program_path(sub.binary), dir, (scratch / "stdin").string(), kTimeLimit);
        std::string bad;
        if (r.timed_out) bad += "no end within the time limit; ";
        else if (!r.exited) bad += "ended by a signal; ";
        else if (r.status != 0 && r.status != 1) bad += cformat("exit status %d; ", r.status);
        if (!r.err.empty()) bad += "standard error: " + r.err.substr(0, 2000) + "; ";
        if (holds_nonfinite(results_part(r.out, r.status))) bad += "NaN or infinity on standard output; ";
        for (const auto& e : fs::recursive_directory_iterator(dir)) {
            const std::string rel = fs::relative(e.path(), dir).string();
            if (e.is_symlink() || !e.is_regular_file() || example.count(rel)) continue;
            if (std::find(sub.logs.begin(), sub.logs.end(), rel) != sub.logs.end()) continue;
            if (holds_nonfinite(test::read_file(e.path()))) bad += "NaN or infinity in " + rel + "; ";
        }
        if (!bad.empty()) {
            ++failures;
            const std::string tail = r.out.substr(r.out.size() - std::min<size_t>(r.out.size(), 500));
            ADD_FAILURE() << sub.name << " run " << run << " (" << done << "): " << bad << "\nlast output:\n" << tail;
        }
        fs::remove_all(dir);
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, Mutation, ::testing::Range<size_t>(0, cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& p) {
                             const Case& c = cases()[p.param];
                             return cformat("%s_%d", subjects()[c.subject].name, c.first / subjects()[c.subject].per_case);
                         });

}  // namespace
}  // namespace xrf
