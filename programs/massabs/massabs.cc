// massabs: the mass-absorption coefficient of the top layer of a sample at a
// wavelength, given directly or as the characteristic line of an element.
//
// Dialogue on the console: the sample file (under ./data/), the choice
// between a wavelength (L) and a characteristic line, the wavelength or the
// element and line, then "Mass abs. coeff. is %g \n" in cm^2/g.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "core/error.h"
#include "core/finite.h"
#include "core/profile.h"
#include "core/textio.h"
#include "sample/compounds.h"
#include "sample/elayers.h"
#include "tables/files.h"
#include "tables/inputs.h"
#include "tables/lines.h"
#include "tables/loader.h"
#include "tables/mass_absorption.h"

namespace xrf {
namespace {

const Profile& kProfile = kMassabs;

constexpr const char* kConsole = "standard input";
// The longest choice answer read: only its first character counts, and no
// real answer comes near this.
constexpr size_t kMaxChoice = 1000;

// One answer line from the console, without its line end (and a carriage
// return before it); longer than max characters, or no answer at all, is an
// error. At most max + 2 characters are read.
std::string answer(std::FILE* in, size_t max, const char* what) {
    std::string line;
    int c = 0;
    bool any = false;
    while (line.size() <= max + 1 && (c = std::fgetc(in)) != EOF) {
        any = true;
        if (c == '\n') break;
        line.push_back(static_cast<char>(c));
    }
    if (!any) fatal("No answer given for the %s \n", what);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > max) fatal("The %s is longer than %zu characters \n", what, max);
    return line;
}

// The first character of one whole answer line ('\n' for an empty line); the
// rest of the line, up to kMaxChoice characters, is read and does not count.
int first_character(std::FILE* in, const char* what) {
    const int first = std::fgetc(in);
    if (first == EOF) fatal("No answer given for the %s \n", what);
    size_t n = 1;
    for (int c = first; c != '\n' && c != EOF; ++n) {
        if (n > kMaxChoice) fatal("The %s is longer than %zu characters \n", what, kMaxChoice);
        c = std::fgetc(in);
    }
    return first;
}

double wavelength(std::FILE* in, const AtomicData& ad) {
    std::printf("(L)ambda of (C)haracteristic line?\n");
    if (first_character(in, "choice") == 'L') {
        std::printf("Give lambda in aengstrom ");
        // One number, as "%lf" reads it: white space and line ends before it
        // are skipped.
        std::string text;
        const size_t max = WordReader::kMaxWord;
        if (!WordReader(in, kConsole).word(text, max)) fatal("No answer given for the wavelength \n");
        if (text.size() > max) fatal("The wavelength is longer than %zu characters \n", max);
        double lambda = 0.0;
        if (!scan_double(text, lambda)) fatal("Wavelength %s is not a number \n", text.c_str());
        if (!(lambda > 0.0) || !std::isfinite(lambda)) fatal("Wavelength %g is not a positive number \n", lambda);
        return lambda;
    }
    std::printf("Give element symbol ");
    const std::string sym = answer(in, 3, "element symbol");
    std::printf("Give line symbol ");
    const std::string line = answer(in, 7, "line symbol");
    const double lambda = characwl(line.c_str(), sym.c_str(), ad);
    if (lambda <= 0.0) fatal("Element %s has no line %s \n", sym.c_str(), line.c_str());
    return lambda;
}

int massabs(std::FILE* in) {
    auto ad = std::make_unique<AtomicData>();
    readtables(*ad, kProfile);

    std::printf("Give filename with sample data ");
    const std::string path = "./data/" + answer(in, 72, "file name");
    CLayerSet compounds;
    {
        File f = openfile(path);
        readsample(f.get(), compounds, kProfile, path);
    }
    ELayerSet sample;
    comp2elem(compounds, sample, ad->elemtab);
    if (sample.nlayers() == 0) fatal("Sample file %s holds no layers \n", path.c_str());

    const double lambda = wavelength(in, *ad);
    const double E = kKevAngstrom / lambda;
    if (!std::isfinite(E)) fatal("Wavelength %g A gives no finite energy \n", lambda);
    const double mu = mulayer(E, getelayer(sample, 0), ad->emutab);
    std::printf("Mass abs. coeff. is %g \n", finite_result(mu, "Mass abs. coeff. at %g A", lambda));
    return 0;
}

}  // namespace
}  // namespace xrf

int main() {
    return xrf::run_main([] { return xrf::massabs(stdin); });
}
