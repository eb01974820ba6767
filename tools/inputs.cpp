#include "inputs.h"

#include "diagnostic.h"
#include "files.h"
#include "words.h"

namespace inputs {

bool ReadTable(const std::string& path, std::string& bytes, table::Table& t) {
    if (!files::ReadBytes(path, bytes)) return false;
    std::vector<diag::Diagnostic> errors;
    if (table::Read(bytes, t, errors)) return true;
    diag::InFile(errors, path);
    diag::Print(stderr, errors);
    return false;
}

bool ReadMlg(const std::string& path, std::vector<uint8_t>& bytes, catalogue::FileReading& file) {
    std::string raw;
    if (!files::ReadBytes(path, raw)) return false;
    bytes.assign(raw.begin(), raw.end());
    file = catalogue::Read(bytes);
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
