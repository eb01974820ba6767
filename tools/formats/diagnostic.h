// A problem found in one of the tool's inputs, and the one way of printing it.
//
// Text readers place a problem by line and column, binary readers by byte
// offset; a problem may also have no place at all (a missing key). Readers
// leave file empty: the caller, which knows the name, fills it in.
#ifndef ZLTLANG_TOOLS_DIAGNOSTIC_H
#define ZLTLANG_TOOLS_DIAGNOSTIC_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace diag {

enum class Severity {
    kError,    // the input is wrong; the command fails
    kWarning,  // the input works, but likely not as meant
    kNote,     // a remark that counts neither way ("and 5 more ...")
};

struct Diagnostic {
    std::string file;
    unsigned line = 0;    // 1-based; 0: not placed by line
    unsigned column = 0;  // 1-based, in characters; 0: the whole line
    bool hasOffset = false;
    uint64_t offset = 0;  // byte offset, when hasOffset
    Severity severity = Severity::kError;
    std::string message;
};

Diagnostic AtLine(unsigned line, unsigned column, std::string message, Severity severity = Severity::kError);
Diagnostic AtOffset(uint64_t offset, std::string message, Severity severity = Severity::kError);
Diagnostic Unplaced(std::string message, Severity severity = Severity::kError);

const size_t kMaxDiagnostics = 100;

// Appends message for byte offset at of a line starting at lineStart. The
// last of kMaxDiagnostics entries says that reading stopped, and sets full;
// nothing is added once full is set.
void Report(std::vector<Diagnostic>& errors, bool& full, std::string_view bytes, unsigned line, size_t lineStart,
            size_t at, std::string message);

// Gives every diagnostic without a file this one.
void InFile(std::vector<Diagnostic>& diagnostics, const std::string& file);

size_t Count(const std::vector<Diagnostic>& diagnostics, Severity severity);
bool HasErrors(const std::vector<Diagnostic>& diagnostics);

// "offset 12 (0xC)"
std::string OffsetText(uint64_t offset);

// "file:line:column: warning: message", "file: offset 12 (0xC): message",
// "file: message"; errors and notes have no word before the message.
std::string Format(const Diagnostic& d);

// One line per diagnostic.
void Print(FILE* to, const Diagnostic& d);
void Print(FILE* to, const std::vector<Diagnostic>& diagnostics);

}  // namespace diag

#endif
