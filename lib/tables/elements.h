// The element table (periotbl.dat) and the symbol lookup.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "core/profile.h"

namespace xrf {

struct Elem {
    int Z = 0;
    std::string sym;  // at most 3 characters, case as in the file
    double atw = 0.0;  // atomic weight, g/mol
    double rho = 0.0;  // density as the file gives it
};

class ElemTab {
public:
    std::vector<Elem> items;  // index Z - 1
    SymbolLookup lookup = SymbolLookup::Linear;
    // Fit family: slot 256 * c0 + c1 of a symbol's first two character codes
    // holds its atomic number, 0 when none is registered.
    std::array<signed char, 32768> symindex{};

    int n() const { return static_cast<int>(items.size()); }

    void regsymbol(const char* sym, int i);

    // Atomic number of a symbol. Fit family: the index slot of its first two
    // characters (0 when unregistered or not 7-bit). Intensity family: the
    // first whole-string match in table order; a symbol that the table lacks
    // is a fatal error.
    int getelemnr(const char* sym) const;
    int getelemnr(const std::string& sym) const { return getelemnr(sym.c_str()); }

    // Accessors by atomic number; Z outside 1..n is a fatal error.
    const char* elemsym(int Z) const { return at(Z).sym.c_str(); }
    double elematw(int Z) const { return at(Z).atw; }
    double elemrho(int Z) const { return at(Z).rho; }

private:
    const Elem& at(int Z) const;
};

// Reads periotbl.dat from an open stream; the profile gives the line buffer
// and the lookup form (the fit family registers every symbol in the index).
void readperio(std::FILE* f, ElemTab& out, const Profile& profile);

// Prints the table; returns the number of elements.
int printperio(const ElemTab& tab);

// Reads one line into buf with the given buffer length; at end of file the
// buffer keeps the line read last (so a truncated file fails its next check).
// Returns false at end of file.
bool reread_line(std::FILE* f, int bufsize, std::string& buf);

// The three-line report of a line that should be blank but is not.
[[noreturn]] void blank_line_error(const std::string& line);

// The most elements the tables hold: the symbol index keeps an atomic number
// in one signed byte per slot. It bounds the entry counts of periotbl.dat and
// emutable.dat.
inline constexpr int kMaxElements = 127;

// The head shared by periotbl.dat and emutable.dat: the entry count ("%d"
// from the start of line 1), then a blank line. what names the count in the
// messages: when it does not convert, and when it is above max ("The %s is
// %d, more than the %d the tables hold \n").
int read_count_head(std::FILE* f, int bufsize, std::string& line, const char* what, int max);

// The line that opens entry i: it holds a Z and an equals sign, and the
// integer after the first equals sign is i. table names the table in the
// messages ("atomic data table"); wrong is the text before "at Z=".
void check_z_line(const std::string& line, int i, const char* table, const char* wrong);

}  // namespace xrf
