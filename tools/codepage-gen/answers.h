// Reading the answers file of windows_answers.exe, and the Windows runs the
// Linux converter's tables need to give those answers.
#ifndef ZLTLANG_CODEPAGE_ANSWERS_H
#define ZLTLANG_CODEPAGE_ANSWERS_H

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace codepage_answers {

const uint8_t kFailed = 0xFF;  // UnitAnswer length of a failed conversion

// A one-unit text's conversion without its terminator: length, then the bytes.
using UnitAnswer = std::array<uint8_t, 4>;

struct CaseAnswer {
    int result;
    std::vector<uint8_t> destination;
};

struct Answers {
    std::vector<int> codePages;                    // in the file's order
    std::map<int, std::vector<UnitAnswer>> units;  // known code pages: 65536 answers
    std::vector<CaseAnswer> cases;                 // cases.h order
};

// 1 with the file read; 0 with a message in error.
int Read(const std::string& path, Answers* answers, std::string* error);

// The generated source of the Windows runs for every code page of the list
// that has a table. 0 with a message in error when an answer cannot be
// expressed as a table entry or a code page's answers are missing.
int GenerateRuns(const Answers& answers, std::string* source, std::string* error);

}  // namespace codepage_answers

#endif
