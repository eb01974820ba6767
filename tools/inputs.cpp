/*
 * Reads the tool's input files, turns them into parsed tables, catalogues or PO data, and prints
 * what is wrong with them. Tables pass through Decode first, so the parser sees UTF-8 whatever the
 * file's encoding; Encode is the way back for a command that writes the edited bytes. The readers
 * return false only after a message has been printed, so callers need not add one. Findings come
 * without a file name and get it from InFile just before printing.
 */
#include "inputs.h"

#include "diagnostic.h"
#include "files.h"
#include "text.h"
#include "words.h"

namespace inputs {

namespace {

// The length is passed in because some prefixes contain zero bytes, at which a C string would end.
bool StartsWith(const std::string& bytes, const char* prefix, size_t length) {
    return bytes.size() >= length && bytes.compare(0, length, prefix, length) == 0;
}

// The table's bytes as UTF-8; false after saying why they cannot be.
bool Decode(const std::string& path, std::string& bytes, Encoding& encoding) {
    // The UTF-32 test must come before the UTF-16 ones: the little-endian UTF-32 mark FF FE 00 00
    // begins with the UTF-16 mark FF FE.
    encoding = Encoding::kUtf8;
    if (StartsWith(bytes, "\xFF\xFE\0\0", 4) || StartsWith(bytes, "\0\0\xFE\xFF", 4)) {
        words::Say(path + ": the table is in UTF-32; save it as UTF-8 (or UTF-16)");
        return false;
    }
    if (StartsWith(bytes, "\xFF\xFE", 2)) encoding = Encoding::kUtf16LE;
    if (StartsWith(bytes, "\xFE\xFF", 2)) encoding = Encoding::kUtf16BE;
    if (encoding == Encoding::kUtf8) {
        // Guesses from the first four bytes: "id" in UTF-16 is 69 00 64 00 little-endian or 00 69
        // 00 64 big-endian, and a UTF-8 table has no reason to hold such zeros.
        if (bytes.size() >= 4 &&
            ((bytes[0] != 0 && bytes[1] == 0 && bytes[3] == 0) || (bytes[0] == 0 && bytes[2] == 0 && bytes[1] != 0))) {
            words::Say(path +
                       ": the table looks like UTF-16 without a byte-order mark; save it as UTF-8, or as "
                       "UTF-16 with one");
            return false;
        }
        return true;
    }
    if (bytes.size() % 2 != 0) {
        words::Say(path + ": " + diag::OffsetText(bytes.size() - 1) + ": the UTF-16 table ends in half a character");
        return false;
    }
    const bool little = encoding == Encoding::kUtf16LE;
    std::u16string units;
    // Starts at 2 to skip the byte-order mark, which Encode puts back.
    for (size_t at = 2; at + 1 < bytes.size(); at += 2) {
        const unsigned char lo = static_cast<unsigned char>(bytes[little ? at : at + 1]);
        const unsigned char hi = static_cast<unsigned char>(bytes[little ? at + 1 : at]);
        units.push_back(static_cast<char16_t>(lo | (hi << 8)));
    }
    for (size_t i = 0; i < units.size();) {
        size_t length = 0;
        // Refused here because a lone surrogate has no valid UTF-8 form. Unit i lies at byte 2 + 2
        // * i of the file, so unit 3 is reported at offset 8.
        if (text::IsSurrogate(text::CharacterAt(units, i, length))) {
            words::Say(path + ": " + diag::OffsetText(2 + 2 * i) +
                       ": an unpaired surrogate in the UTF-16 table (write \\uXXXX for one in a text)");
            return false;
        }
        i += length;
    }
    bytes = text::Utf16ToUtf8(units);
    return true;
}

}  // namespace

std::string Encode(const std::string& utf8, Encoding encoding) {
    if (encoding == Encoding::kUtf8) return utf8;
    std::u16string units;
    text::Utf8ToUtf16(utf8, units);
    std::string out = encoding == Encoding::kUtf16LE ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t u : units) {
        const char lo = static_cast<char>(u & 0xFF);
        const char hi = static_cast<char>(u >> 8);
        out.push_back(encoding == Encoding::kUtf16LE ? lo : hi);
        out.push_back(encoding == Encoding::kUtf16LE ? hi : lo);
    }
    return out;
}

bool ReadTable(const std::string& path, std::string& bytes, table::Table& t, Encoding* encoding) {
    if (!files::ReadBytes(path, bytes)) return false;
    Encoding found = Encoding::kUtf8;
    if (!Decode(path, bytes, found)) return false;
    // Set before parsing, so the caller learns the encoding even when the table has errors.
    if (encoding) *encoding = found;
    std::vector<diag::Diagnostic> errors;
    if (table::Read(bytes, t, errors)) return true;
    diag::InFile(errors, path);
    diag::Print(stderr, errors);
    return false;
}

bool ReadTableFor(const std::string* output, const std::string& path, std::string& bytes, table::Table& t,
                  Encoding* encoding) {
    // The comparison comes first, so a clash of names is reported before the table is read.
    return files::DistinctFromInputs(output, {&path}) && ReadTable(path, bytes, t, encoding);
}

bool ReadMlg(const std::string& path, std::vector<uint8_t>& bytes, catalogue::FileReading& file) {
    std::string raw;
    if (!files::ReadBytes(path, raw)) return false;
    bytes.assign(raw.begin(), raw.end());
    file = catalogue::Read(bytes);
    // Only errors are printed; findings of other severities stay in file for the caller.
    if (!file.HasErrors()) return true;
    diag::InFile(file.findings, path);
    for (const diag::Diagnostic& f : file.findings)
        if (f.severity == diag::Severity::kError) diag::Print(stderr, f);
    words::Say(path + ": the file is damaged (zltlang check " + path + " reports every problem)");
    return false;
}

bool ReadPo(const std::string& path, po::Catalog& catalog) {
    std::string bytes;
    if (!files::ReadBytes(path, bytes)) return false;
    std::vector<diag::Diagnostic> errors;
    if (po::Read(bytes, catalog, errors)) return true;
    diag::InFile(errors, path);
    diag::Print(stderr, errors);
    return false;
}

}  // namespace inputs
