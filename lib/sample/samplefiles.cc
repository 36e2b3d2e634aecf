/*
 * Reads a compound sample file and converts it into element layers: simsample from the fixed path
 * with the profile's converter, asksample from a typed name, always with comp2elem.
 */
#include "sample/samplefiles.h"

#include <string>

#include "core/error.h"
#include "core/textio.h"
#include "sample/compounds.h"
#include "sample/elayers.h"
#include "tables/files.h"

namespace xrf {

namespace {

constexpr int kMaxNameLength = 79;

}  // namespace

void simsample(ELayerSet& out, const Profile& profile, const ElemTab& tab) {
    CLayerSet sample;
    {
        // The inner block ends the file's lifetime before conversion starts.
        const File f = openfile(kSimsamplePath);
        readsample(f.get(), sample, profile, kSimsamplePath);
    }
    switch (profile.converter) {
    case Converter::Comp2elem:
        comp2elem(sample, out, tab);
        break;
    case Converter::Convcomp:
        convcomp(sample, out, tab);
        break;
    }
}

void asksample(ELayerSet& out, const Profile& profile, const ElemTab& tab, std::FILE* in) {
    std::printf("Give name of file with sample data ");
    std::fflush(stdout);
    std::string name;
    // The buffer is one above the name limit; when no line end arrived in it, the check below
    // decides whether the name was too long.
    read_line(in, kMaxNameLength + 1, name);
    if (!name.empty() && name.back() == '\n') {
        name.pop_back();
    } else {
        // No line end within the buffer: the line must end right here.
        const int c = std::fgetc(in);
        if (c != '\n' && c != EOF) fatal("File name longer than %d characters \n", kMaxNameLength);
    }
    CLayerSet sample;
    {
        const File f = openfile(name);
        readsample(f.get(), sample, profile, name);
    }
    comp2elem(sample, out, tab);
}

}  // namespace xrf
