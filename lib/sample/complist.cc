/*
 * Finds a compound's formula by reading the compound list line by line and parsing the first line
 * whose first field equals the name. Malformed entries and unknown names end the program through
 * fatal.
 */
#include "sample/complist.h"

#include "core/error.h"
#include "core/textio.h"
#include "tables/files.h"

namespace xrf {

namespace {

// The blank-separated fields of a line; the line end closes the last field.
std::vector<std::string> entry_fields(std::string line) {
    // Drops the newline so that it does not become part of the last field.
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return split_spaces(line);
}

std::vector<CEl> parse_entry(const std::string& name, const std::vector<std::string>& fields,
                             const Profile& profile) {
    // fields[1] is never read; the third field must be exactly "AT".
    if (fields.size() < 3 || fields[2] != "AT") fatal("%s", profile.at_message);
    if (fields.size() < 4) fatal("Compound %s in %s has no element count \n", name.c_str(), kComplistPath);
    const int n = leading_int(fields[3]);
    if (n < 0) fatal("Compound %s in %s has a negative element count %d \n", name.c_str(), kComplistPath, n);
    if (n == 0) fatal("Compound %s in %s has no elements \n", name.c_str(), kComplistPath);
    // n pairs need 4 + 2n fields: n = 2 needs fields 0 to 7. Any fields after the last pair are
    // ignored.
    if (fields.size() < 4 + 2 * static_cast<size_t>(n))
        fatal("Compound %s in %s lists fewer than %d elements \n", name.c_str(), kComplistPath, n);

    std::vector<CEl> atoms(static_cast<size_t>(n));
    for (size_t k = 0; k < atoms.size(); ++k) {
        // Pair k holds the symbol at field 4 + 2k and the count at field 5 + 2k.
        const std::string& sym = fields[4 + 2 * k];
        if (sym.size() > 3)
            fatal("Compound %s in %s: element symbol %s longer than 3 characters \n", name.c_str(),
                  kComplistPath, sym.c_str());
        atoms[k].sym = sym;
        atoms[k].count = leading_int(fields[5 + 2 * k]);
        if (atoms[k].count < 0)
            fatal("Compound %s in %s: negative atom count %d \n", name.c_str(), kComplistPath,
                  atoms[k].count);
    }
    return atoms;
}

}  // namespace

std::vector<CEl> findformula(const std::string& name, const Profile& profile) {
    const File f = openfile(kComplistPath);
    const int bufsize = profile.complist_line + 1;
    std::string line;
    while (read_line(f.get(), bufsize, line)) {
        const auto fields = entry_fields(line);
        if (!fields.empty() && fields[0] == name) return parse_entry(name, fields, profile);
    }
    // Reached only when no line of the list has the name as its first field.
    fatal("unknown compound %s \n", name.c_str());
}

}  // namespace xrf
