/*
 * Reads the emission-line tables into AtomicData: line wavelengths, fluorescence yields and
 * relative rates. The wavelength and yield readers work line by line and place each line in the
 * row of a Z that counts up from the file's first element; the rate readers work word by word, a
 * label then numbers per row. The lookup functions map a line, shell or rate name to its column
 * with find_name, then check Z against the table's rows. readomega must run its three yield files
 * in the order shown, since zm23 overwrites values zm45 set.
 */
#include "tables/lines.h"

#include <cmath>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/format.h"
#include "core/textio.h"
#include "tables/files.h"

namespace xrf {

namespace {

template <size_t N>
int find_name(const char* name, const std::array<const char*, N>& names) {
    // Linear strcmp scan; the first match wins and -1 means not found.
    for (size_t i = 0; i < N; ++i)
        if (std::strcmp(names[i], name) == 0) return static_cast<int>(i);
    return -1;
}

// Converts tokens first, first + 1, ... of a per-element line into out.
void convert_tokens(const std::vector<std::string>& tok, size_t first, std::span<double> out, const char* file,
                    int lineno) {
    // The count is checked before any conversion; the value numbers in the messages are 1-based
    // token positions.
    if (tok.size() < first + out.size())
        fatal("Line %d of %s holds fewer than %zu tokens \n", lineno, file, first + out.size());
    for (size_t c = 0; c < out.size(); ++c) {
        if (!scan_double(tok[first + c], out[c]))
            fatal("Cannot read value %zu of line %d of %s \n", first + c + 1, lineno, file);
        if (!std::isfinite(out[c]))
            fatal("Value %zu of line %d of %s is not a finite number \n", first + c + 1, lineno, file);
    }
}

// Wavelength file: one line per element from first_z on, spaces only.
template <size_t C>
void read_wavelengths(std::FILE* f, Table<98, C>& wave, int first_z, const char* file,
                      const Profile& profile) {
    // Rows of elements the file does not reach stay 0.0.
    for (auto& row : wave) row.fill(0.0);
    std::string line;
    int Z = first_z;
    while (read_line(f, profile.linebuf, line)) {
        // Checked before writing: kser.dat, starting at Z = 3, may hold at most 96 lines.
        if (Z > 98) fatal("%s holds more lines than its table (up to Z= 98) \n", file);
        // Token 0 is skipped; the row of Z is Z - 1, and the reported line number is counted from
        // first_z.
        convert_tokens(split_spaces(line), 1, wave[static_cast<size_t>(Z - 1)], file, Z - first_z + 1);
        ++Z;
    }
}

// Yield file: lines from first_z while Z < bound, tokens separated by spaces
// or tabs, N values from token first_tok on. A line is read before the bound
// is tested, so one line past the last used one is consumed.
template <size_t N, typename Store>
void read_yields(std::FILE* f, int first_z, int bound, size_t first_tok, const char* file,
                 const Profile& profile, Store store) {
    std::string line;
    int Z = first_z;
    // The read comes first, so a line is consumed even when Z has reached the bound. omkl.txt with
    // first 5 and bound 103 stores Z 5..102, at most 98 rows.
    while (read_line(f, profile.linebuf, line) && Z < bound) {
        std::array<double, N> v{};
        convert_tokens(split_blanks_tabs(line), first_tok, v, file, Z - first_z + 1);
        store(Z, v);
        ++Z;
    }
}

// Rate files: free white space, a label token then the numbers of each row.
class RateReader {
public:
    // The label bound is one less than the line buffer.
    RateReader(const std::string& file, const Profile& profile)
        : file_(file), handle_(openfile(file)), words_(handle_.get(), file), labelmax_(profile.linebuf - 1) {}

    void label(int Z) {
        // Reading stops after labelmax_ + 1 characters, so a longer label shows up as a word of
        // labelmax_ + 1 characters and fails below.
        const std::string& w = next(Z, static_cast<size_t>(labelmax_));  // bounded by the label's buffer
        if (static_cast<int>(w.size()) > labelmax_)
            fatal("Label longer than %d characters in %s \n", labelmax_, file_.c_str());
    }
    // A token that does not convert leaves the cell as it was (0.0). Z 0:
    // the unlabelled numbers of relrates.dat.
    void number(int Z, double& cell) {
        // Only a value that converts and is not finite is fatal; an unconvertible word is skipped
        // silently.
        if (scan_double(next(Z), cell) && !std::isfinite(cell))
            fatal("Value %s for Z= %d in %s is not a finite number \n", word_.c_str(), Z, file_.c_str());
    }

private:
    // The next word, read no further than max + 1 characters; without max a
    // word longer than WordReader::kMaxWord is fatal.
    const std::string& next(int Z, size_t max) {
        if (!words_.word(word_, max)) ended(Z);
        return word_;
    }
    const std::string& next(int Z) {
        if (!words_.word(word_)) ended(Z);
        return word_;
    }
    [[noreturn]] void ended(int Z) const {
        // Z 0 is used for the unlabelled relrates.dat numbers, which get the generic message.
        if (Z > 0) fatal("%s ends before the row of Z= %d \n", file_.c_str(), Z);
        fatal("%s holds fewer numbers than it should \n", file_.c_str());
    }
    std::string file_;
    File handle_;
    WordReader words_;
    int labelmax_;
    std::string word_;
};

void read_rate_rows(const std::string& file, int z_first, int z_last, int col0, int ncols,
                    Table<103, 28>& ratetab, const Profile& profile) {
    RateReader r(file, profile);
    for (int Z = z_first; Z <= z_last; ++Z) {
        r.label(Z);
        // Rate rows are indexed by Z itself, not Z - 1 as in the wavelength and yield tables.
        for (int c = 0; c < ncols; ++c) r.number(Z, ratetab[static_cast<size_t>(Z)][static_cast<size_t>(col0 + c)]);
    }
}

}  // namespace

void readkser(std::FILE* f, Table<98, 6>& kwave, const Profile& profile) {
    read_wavelengths(f, kwave, 3, "kser.dat", profile);
}

void readlser(std::FILE* f, Table<98, 14>& lwave, const Profile& profile) {
    read_wavelengths(f, lwave, 16, "lser.dat", profile);
}

void readmser(std::FILE* f, Table<98, 7>& mwave, const Profile& profile) {
    read_wavelengths(f, mwave, 35, "mser.dat", profile);
}

void readomega(std::FILE* omkl, std::FILE* zm45, std::FILE* zm23, Table<103, 8>& omegatab,
               const Profile& profile) {
    for (auto& row : omegatab) row.fill(0.0);
    auto row_of = [&](int Z) -> std::array<double, 8>& { return omegatab[static_cast<size_t>(Z - 1)]; };

    // Columns k l1 l2 l3 m2 m3 m4 m5.
    read_yields<4>(omkl, 5, 103, 2, "omkl.txt", profile, [&](int Z, const std::array<double, 4>& v) {
        // omkl.txt fills columns 0..3, the k and l yields, from its tokens 2..5.
        for (size_t c = 0; c < 4; ++c) row_of(Z)[c] = v[c];
    });
    read_yields<2>(zm45, 57, 103, 1, "zm45.txt", profile, [&](int Z, const std::array<double, 2>& v) {
        // Zero the m2 and m3 columns for the elements zm45.txt covers; zm23.txt, read next,
        // refills Z 57..92.
        row_of(Z)[4] = 0.0;
        row_of(Z)[5] = 0.0;
        row_of(Z)[6] = v[0];
        row_of(Z)[7] = v[1];
    });
    // Read last: for Z 57..92 these replace the zeros set above.
    read_yields<2>(zm23, 20, 93, 1, "zm23.txt", profile, [&](int Z, const std::array<double, 2>& v) {
        row_of(Z)[4] = v[0];
        row_of(Z)[5] = v[1];
    });
}

void readrelrates(Table<103, 28>& ratetab, const Profile& profile) {
    for (auto& row : ratetab) row.fill(0.0);
    // K rates for Z 3..100 fill columns 0..5; the L1, L2 and L3 files follow in columns 6..10,
    // 11..14 and 15..19.
    read_rate_rows("krelrates.dat", 3, 100, 0, 6, ratetab, profile);
    {
        RateReader r("l1relrts.dat", profile);
        for (int Z = 23; Z <= 95; ++Z) {
            auto& row = ratetab[static_cast<size_t>(Z)];
            r.label(Z);
            for (size_t c = 6; c <= 9; ++c) r.number(Z, row[c]);
            row[10] = 0.0;  // lg4 has no rate
        }
    }
    read_rate_rows("l2relrts.dat", 16, 96, 11, 4, ratetab, profile);
    read_rate_rows("l3relrts.dat", 21, 94, 15, 5, ratetab, profile);
    {
        RateReader r("relrates.dat", profile);
        // The M rates are one set for all elements, kept in row 0 from kFirstMRate up to
        // kNumLines.
        for (size_t c = kFirstMRate; c < kNumLines; ++c) r.number(0, ratetab[0][c]);
    }
}

int lineindex(const char* line) {
    const int i = find_name(line, linenames);
    if (i < 0) fatal("Non-existing line in characwl is %s \n", line);
    return i;
}

int shellindex(const char* shell) {
    const int i = find_name(shell, shellnames);
    if (i < 0) fatal("%s is a non existing shell \n", shell);
    return i;
}

int rateindex(const char* line) {
    const int i = find_name(line, ratenames);
    if (i < 0) fatal(" %s unknown linbesymbol \n", line);
    return i;
}

double characwl_z(int Z, int lineidx, const AtomicData& ad) {
    if (Z < 1 || Z > 98) fatal("Atomic number %d outside the line wavelength tables \n", Z);
    const auto row = static_cast<size_t>(Z - 1);
    // Line indices 0..5 are K lines, 6..19 the 14 L lines, 20 on the M lines; e.g. index 22 reads
    // mwave column 2.
    if (lineidx < 6) return ad.kwave[row][static_cast<size_t>(lineidx)];
    if (lineidx < 20) return ad.lwave[row][static_cast<size_t>(lineidx - 6)];
    return ad.mwave[row][static_cast<size_t>(lineidx - 20)];
}

double characwl(const char* line, const char* sym, const AtomicData& ad) {
    const int i = lineindex(line);
    // In index mode an unknown symbol gives Z 0, which characwl_z rejects as outside the tables.
    return characwl_z(ad.elemtab.getelemnr(sym), i, ad);
}

double getomega_z(int Z, int shellidx, const AtomicData& ad) {
    if (Z < 1 || Z > 103) fatal("Atomic number %d outside the fluorescence yield table \n", Z);
    // omegatab rows are Z - 1, so Z runs 1..103.
    return ad.omegatab[static_cast<size_t>(Z - 1)][static_cast<size_t>(shellidx)];
}

double getomega(int Z, const char* shell, const AtomicData& ad) { return getomega_z(Z, shellindex(shell), ad); }

const char* linetoshell(const char* line, const LineNames& names, const LineNames& shells) {
    const int i = find_name(line, names);
    if (i >= 0) return shells[static_cast<size_t>(i)];
    std::string text = cformat("Non-existing line in line to shell %s \n", line);
    // Appends each character's code as a signed value, so bytes that do not print can be told
    // apart in the message.
    for (const char* c = line; *c; ++c) text += cformat("%d ", static_cast<int>(static_cast<signed char>(*c)));
    text += "\n";
    throw Fatal(text);
}

int getholenr(const char* shell) {
    const int i = find_name(shell, shellnames);
    if (i < 0) fatal("Unknown shellname %s \n", shell);
    // One-based, unlike shellindex.
    return i + 1;
}

double getrelrate_z(int Z, int rateidx, const AtomicData& ad) {
    // M-line rates ignore Z and come from row 0; the others use row Z, which must lie in 0..102.
    if (rateidx >= kFirstMRate) return ad.ratetab[0][static_cast<size_t>(rateidx)];
    if (Z < 0 || Z > 102) fatal("Atomic number %d outside the relative rate table \n", Z);
    return ad.ratetab[static_cast<size_t>(Z)][static_cast<size_t>(rateidx)];
}

double getrelrate(int Z, const char* line, const AtomicData& ad) { return getrelrate_z(Z, rateindex(line), ad); }

}  // namespace xrf
