// Shared set-up of the sample tests: the fixture element table and a working
// directory holding ./data/complist.dat.
#pragma once

#include <string>

#include "core/profile.h"
#include "sample/compounds.h"
#include "support/periotbl.h"
#include "support/testutil.h"
#include "tables/elements.h"

namespace xrf::test {

// The fixture table (weights 2Z + 0.25) read with the program's lookup.
inline ElemTab fixture_table(const Profile& p, int n = 103) {
    auto f = text_stream(periotbl_text(n));
    ElemTab t;
    readperio(f.get(), t, p);
    return t;
}

inline const char* const kComplist =
    "SiO2 s AT 2 Si 1 O 2\n"
    "Al2O3 s AT 2 Al 2 O 3\n"
    "Fe2O3 s AT 2 Fe 2 O 3\n"
    "Fe s AT 1 Fe 1\n"
    "CaCO3 s AT 3 Ca 1 C 1 O 3\n";

// A temporary working directory with data/complist.dat, entered for the
// lifetime of the object.
class SampleDir {
public:
    explicit SampleDir(const std::string& complist = kComplist) {
        write_file(dir_ / "data/complist.dat", complist);
    }
    const TempDir& dir() const { return dir_; }

private:
    TempDir dir_;
    ScopedCwd cwd_{dir_.path()};
};

// readsample on a text.
inline int read_text(const std::string& text, CLayerSet& out, const Profile& p) {
    auto f = text_stream(text);
    return readsample(f.get(), out, p, "sample.dat");
}

}  // namespace xrf::test
