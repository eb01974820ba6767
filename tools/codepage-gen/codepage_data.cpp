// Writes the Windows runs of the Linux converter from an answers file of
// windows_answers.exe (scripts/codepage-data.sh runs both).
//
//   codepage_data ANSWERS OUT          writes OUT
//   codepage_data --check ANSWERS FILE  1 when FILE is not what it would write
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "answers.h"

int main(int argc, char** argv) {
    const bool check = argc == 4 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 3 && !check) {
        std::fprintf(stderr, "usage: codepage_data [--check] ANSWERS OUT\n");
        return 2;
    }
    const std::string answersPath = argv[check ? 2 : 1];
    const std::string outPath = argv[check ? 3 : 2];
    codepage_answers::Answers answers;
    std::string source;
    std::string error;
    if (!codepage_answers::Read(answersPath, &answers, &error) ||
        !codepage_answers::GenerateRuns(answers, &source, &error)) {
        std::fprintf(stderr, "codepage_data: %s\n", error.c_str());
        return 1;
    }
    if (check) {
        std::ifstream in(outPath, std::ios::binary);
        std::string current((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (current == source) return 0;
        std::fprintf(stderr, "codepage_data: %s is not what Windows' answers give; run scripts/codepage-data.sh\n",
                     outPath.c_str());
        return 1;
    }
    std::ofstream out(outPath, std::ios::binary);
    out << source;
    out.close();
    if (!out) {
        std::fprintf(stderr, "codepage_data: cannot write %s\n", outPath.c_str());
        return 1;
    }
    return 0;
}
