/*
 * Reads periotbl.dat into an ElemTab and answers lookups by symbol or atomic number. readperio
 * reads the count head, then one block per element: a Z line checked against the running number, a
 * blank line, the symbol, the atomic weight, the density and a closing blank line. When the
 * profile selects the two-character index, each symbol is also written into symindex, and
 * getelemnr reads that slot instead of scanning items. reread_line keeps the previous line at end
 * of file, so a truncated file fails at its next blank-line check.
 */
#include "tables/elements.h"

#include <cmath>
#include <cstring>

#include "core/error.h"
#include "core/textio.h"

namespace xrf {

namespace {

// Key of the two-character index, -1 for a character above 127.
int symkey(const char* sym) {
    // sym[1] is read only when sym[0] is not the terminator, so an empty string gives key 0
    // without reading past its end. Example: "Fe" gives 256 * 70 + 101 = 18021.
    const auto c0 = static_cast<unsigned char>(sym[0]);
    const auto c1 = c0 ? static_cast<unsigned char>(sym[1]) : 0u;
    // With both codes at most 127 the largest key is 127 * 256 + 127 = 32639, inside the 32768
    // slots of symindex.
    if (c0 > 127 || c1 > 127) return -1;
    return 256 * c0 + c1;
}

void expect_blank(const std::string& line) {
    if (!is_blank_line(line)) fatal("No blank line found where it should be \n");
}

}  // namespace

void ElemTab::regsymbol(const char* sym, int i) {
    const int key = symkey(sym);
    // Stores i + 1, so callers pass Z - 1 and the slot holds Z. Symbols that share their first two
    // characters share a slot, and the later registration wins.
    if (key >= 0) symindex[static_cast<size_t>(key)] = static_cast<signed char>(i + 1);
}

int ElemTab::getelemnr(const char* sym) const {
    if (lookup == SymbolLookup::Index2) {
        const int key = symkey(sym);
        // Only the first two characters count, and an unknown symbol gives 0 here rather than a
        // fatal error.
        return key < 0 ? 0 : symindex[static_cast<size_t>(key)];
    }
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].sym == sym) return static_cast<int>(i) + 1;
    fatal("Element %s not in element table \n", sym);
}

const Elem& ElemTab::at(int Z) const {
    if (Z < 1 || Z > n()) fatal("Atomic number %d outside the element table \n", Z);
    return items[static_cast<size_t>(Z - 1)];
}

bool reread_line(std::FILE* f, int bufsize, std::string& buf) {
    std::string line;
    if (!read_line(f, bufsize, line)) return false;
    buf = std::move(line);
    return true;
}

void blank_line_error(const std::string& line) {
    // The marker line is one character shorter than the offending line; an empty line gives an
    // empty marker.
    const size_t spaces = line.empty() ? 0 : line.size() - 1;
    fatal("No blank line found where it should be \nOffending line is %s \nblank line is %s\n",
          line.c_str(), std::string(spaces, ' ').c_str());
}

int read_count_head(std::FILE* f, int bufsize, std::string& line, const char* what, int max) {
    // At end of file line keeps what the caller passed in, so the count must come from a line
    // actually read for scan_int to succeed.
    reread_line(f, bufsize, line);
    int n = 0;
    if (!scan_int(line, n) || n < 0) fatal("Cannot read the %s \n", what);
    if (n > max) fatal("The %s is %d, more than the %d the tables hold \n", what, n, max);
    reread_line(f, bufsize, line);
    if (!is_blank_line(line)) blank_line_error(line);
    return n;
}

void check_z_line(const std::string& line, int i, const char* table, const char* wrong) {
    if (line.find('Z') == std::string::npos) fatal("Error in %s\nCannot find Z \n", table);
    const size_t eq = line.find('=');
    if (eq == std::string::npos) fatal("Error in %s\nCannot find = \n", table);
    int z = 0;
    // Only the integer after the first '=' is compared, e.g. "Z= 26" passes for i = 26.
    if (!scan_int(std::string_view(line).substr(eq + 1), z) || z != i) fatal("Error in %s\n%s at Z= %d \n", table, wrong, i);
}

void readperio(std::FILE* f, ElemTab& out, const Profile& profile) {
    const int buf = profile.linebuf;
    std::string line;
    const int n = read_count_head(f, buf, line, "element count in periotbl.dat", kMaxElements);

    out.lookup = profile.symbol_lookup;
    // Items are sized to the announced count before any block is read, so items[i - 1] is always
    // in range.
    out.items.assign(static_cast<size_t>(n), Elem{});
    // Clears slots left by an earlier read into the same table.
    out.symindex.fill(0);
    for (int i = 1; i <= n; ++i) {
        reread_line(f, buf, line);
        check_z_line(line, i, "atomic data table", "wrong");
        reread_line(f, buf, line);
        expect_blank(line);

        Elem& e = out.items[static_cast<size_t>(i - 1)];
        e.Z = i;
        // A file that ends inside the block fails the closing check even when
        // the line left in the buffer is the blank line after the Z line.
        bool complete = reread_line(f, buf, line);
        const auto words = split_whitespace(line);
        if (!words.empty()) e.sym = words[0];
        if (e.sym.size() > 3) fatal("Element symbol %s longer than 3 characters in periotbl.dat \n", e.sym.c_str());
        // reread_line stays on the left of && so that each line of the block is still consumed
        // after an earlier end of file.
        complete = reread_line(f, buf, line) && complete;
        scan_double(line, e.atw);
        complete = reread_line(f, buf, line) && complete;
        scan_double(line, e.rho);
        // A weight or density that does not convert keeps 0.0 from the Elem default; only inf and
        // NaN reach this check.
        if (!std::isfinite(e.atw) || !std::isfinite(e.rho))
            fatal("Atomic weight or density of Z= %d in periotbl.dat is not a finite number \n", i);
        complete = reread_line(f, buf, line) && complete;
        if (!complete) fatal("No blank line found where it should be \n");
        expect_blank(line);
        // Passes i - 1 so the slot ends up holding Z = i.
        if (profile.symbol_lookup == SymbolLookup::Index2) out.regsymbol(e.sym.c_str(), i - 1);
    }
}

int printperio(const ElemTab& tab) {
    std::printf("number of elements in table is %d \n", tab.n());
    for (const Elem& e : tab.items)
        std::printf("Z %d  , %s : atw %f , rho %f \n", e.Z, e.sym.c_str(), e.atw, e.rho);
    return tab.n();
}

}  // namespace xrf
