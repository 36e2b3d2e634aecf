// Writes every atomic data file of the suite from xraylib into the directory
// given as the only argument (created when missing).
#include <cstdio>
#include <exception>
#include <filesystem>

#include "atomdata.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s output-directory\n", argv[0]);
        return 2;
    }
    try {
        const std::string dir = argv[1];
        std::filesystem::create_directories(dir);
        atomdata::write_elements(dir);
        atomdata::write_lines(dir);
        atomdata::write_vacancies(dir);
        atomdata::write_massabs(dir);
        atomdata::write_formfactors(dir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "atomdata: %s\n", e.what());
        return 1;
    }
    return 0;
}
