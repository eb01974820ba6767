// Compiles a text table into an MLG file as zltlang compile does, with the
// same command line, for the Windows packaging test (the zltlang tool itself
// is built only on Linux).
// Usage: catalogue compile TABLE.tsv -o FILE.mlg
#include <cstdio>
#include <fstream>
#include <string>
#include <sstream>

#include "catalogue.h"

int main(int argc, char** argv) {
    if (argc != 5 || std::string(argv[1]) != "compile" || std::string(argv[3]) != "-o") {
        std::fprintf(stderr, "usage: catalogue compile TABLE.tsv -o FILE.mlg\n");
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    table::Table t;
    std::vector<table::Diagnostic> errors;
    if (!in || !table::Read(text.str(), t, errors)) {
        for (const table::Diagnostic& d : errors) std::fprintf(stderr, "%s:%u:%u: %s\n", argv[2], d.line, d.column, d.message.c_str());
        if (errors.empty()) std::fprintf(stderr, "%s: cannot read it\n", argv[2]);
        return 1;
    }
    std::vector<uint8_t> image;
    std::string error;
    if (!catalogue::Compile(t, image, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[2], error.c_str());
        return 1;
    }
    std::ofstream out(argv[4], std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    return out ? 0 : 1;
}
