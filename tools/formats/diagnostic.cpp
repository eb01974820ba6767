/*
 * Builds, collects and prints the messages about input files. AtLine and AtOffset add a place to
 * what Unplaced makes, InFile adds the file's name later, and Format leaves out the parts that are
 * not set.
 */
#include "diagnostic.h"

#include "text.h"

namespace diag {

Diagnostic Unplaced(std::string message, Severity severity) {
    Diagnostic d;
    d.severity = severity;
    d.message = std::move(message);
    return d;
}

Diagnostic AtLine(unsigned line, unsigned column, std::string message, Severity severity) {
    Diagnostic d = Unplaced(std::move(message), severity);
    d.line = line;
    d.column = column;
    return d;
}

Diagnostic AtOffset(uint64_t offset, std::string message, Severity severity) {
    Diagnostic d = Unplaced(std::move(message), severity);
    d.hasOffset = true;
    d.offset = offset;
    return d;
}

// The last free place goes to the closing message instead of the error at hand: with a limit of
// 20, the 20th entry says that reading stopped. full then turns later calls into no-ops.
void Report(std::vector<Diagnostic>& errors, bool& full, std::string_view bytes, unsigned line, size_t lineStart,
            size_t at, std::string message) {
    if (full) return;
    const unsigned column = text::ColumnOf(bytes, lineStart, at);
    if (errors.size() + 1 >= kMaxDiagnostics) {
        errors.push_back(AtLine(line, column, "too many errors; reading stopped here"));
        full = true;
        return;
    }
    errors.push_back(AtLine(line, column, std::move(message)));
}

void InFile(std::vector<Diagnostic>& diagnostics, const std::string& file) {
    // A name that is already set is kept, so a list may mix files.
    for (Diagnostic& d : diagnostics)
        if (d.file.empty()) d.file = file;
}

size_t Count(const std::vector<Diagnostic>& diagnostics, Severity severity) {
    size_t n = 0;
    for (const Diagnostic& d : diagnostics)
        if (d.severity == severity) ++n;
    return n;
}

bool HasErrors(const std::vector<Diagnostic>& diagnostics) { return Count(diagnostics, Severity::kError) != 0; }

// 18 gives "offset 18 (0x12)".
std::string OffsetText(uint64_t offset) {
    char text[48];
    std::snprintf(text, sizeof text, "offset %llu (0x%llX)", static_cast<unsigned long long>(offset),
                  static_cast<unsigned long long>(offset));
    return text;
}

std::string Format(const Diagnostic& d) {
    std::string out = d.file;
    if (d.line) out += ":" + std::to_string(d.line) + ":" + std::to_string(d.column ? d.column : 1);
    out += ": ";
    if (d.hasOffset) out += OffsetText(d.offset) + ": ";
    if (d.severity == Severity::kWarning) out += "warning: ";
    return out + d.message;
}

void Print(FILE* to, const Diagnostic& d) { std::fprintf(to, "%s\n", Format(d).c_str()); }

void Print(FILE* to, const std::vector<Diagnostic>& diagnostics) {
    for (const Diagnostic& d : diagnostics) Print(to, d);
}

}  // namespace diag
