// zltlang: builds, inspects and translates MLG catalogues.
//
// Exit status: 0 success, 1 the input has problems, 2 the command line is wrong.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ZLTlang.h"
#include "catalogue.h"
#include "po.h"
#include "settings_check.h"
#include "table.h"
#include "text.h"

namespace fs = std::filesystem;

namespace {

const int kOk = 0;
const int kProblem = 1;
const int kUsage = 2;
const size_t kMaxListed = 20;  // ids or notes listed before "and N more"

// ---- Messages ---------------------------------------------------------------

void Say(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

std::string At(const std::string& file, unsigned line, unsigned column) {
    return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": ";
}

std::string Offset(uint64_t offset) {
    char text[48];
    std::snprintf(text, sizeof text, "offset %llu (0x%llX)", static_cast<unsigned long long>(offset),
                  static_cast<unsigned long long>(offset));
    return text;
}

std::string Hex4(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
    return text;
}

std::string Count(size_t n, const std::string& thing) {
    return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

std::string IdList(const std::vector<uint16_t>& ids) {
    std::string out;
    for (size_t i = 0; i < ids.size() && i < kMaxListed; ++i) out += (i ? ", " : "") + std::to_string(ids[i]);
    if (ids.size() > kMaxListed) out += " and " + std::to_string(ids.size() - kMaxListed) + " more";
    return out;
}

std::string SectionName(size_t k) {
    char name[32];
    std::snprintf(name, sizeof name, "Lang%03zu", k);
    return name;
}

// ---- Command lines ------------------------------------------------------------

struct Arguments;

struct Command {
    const char* name;
    const char* synopsis;
    const char* help;
    std::vector<std::string> valueOptions;
    std::vector<std::string> flagOptions;
    int (*run)(const Arguments&);
};

struct Arguments {
    const Command* command = nullptr;
    std::vector<std::string> positional;
    std::map<std::string, std::string> values;
    std::set<std::string> flags;

    const std::string* Value(const std::string& option) const {
        auto it = values.find(option);
        return it == values.end() ? nullptr : &it->second;
    }
    bool Flag(const std::string& option) const { return flags.count(option) != 0; }
};

int UsageError(const Command* command, const std::string& message) {
    Say("zltlang: " + message);
    if (command)
        Say(std::string("usage: ") + command->synopsis + "\n(zltlang " + command->name + " --help explains it)");
    else
        Say("run zltlang --help for the commands");
    return kUsage;
}

// ---- Files --------------------------------------------------------------------

bool ReadBytes(const std::string& path, std::string& bytes) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        Say(path + ": cannot read it: it is a directory");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Say(path + ": cannot read it: " + std::strerror(errno));
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    if (in.bad()) {
        Say(path + ": cannot read it");
        return false;
    }
    bytes = all.str();
    return true;
}

// Writes through a temporary file beside path, renamed over it at the end,
// so that a failure never leaves a partial file behind.
bool WriteAtomically(const std::string& path, const std::string& bytes) {
    const fs::path target(path);
    fs::path directory = target.parent_path();
    if (directory.empty()) directory = ".";
    std::string pattern = (directory / ("." + target.filename().string() + ".zltlang-XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        Say(path + ": cannot write it: " + std::strerror(errno));
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        done += static_cast<size_t>(n);
    }
    const int saved = errno;
    const bool written = done == bytes.size() && fsync(fd) == 0;
    if (close(fd) != 0 || !written) {
        Say(path + ": cannot write it: " + std::strerror(written ? errno : saved));
        unlink(name.data());
        return false;
    }
    // mkstemp makes the file private: keep the permissions of the file it
    // replaces, or give a new one the usual ones.
    struct stat existing;
    if (stat(path.c_str(), &existing) == 0) {
        chmod(name.data(), existing.st_mode & 07777);
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        chmod(name.data(), 0666 & ~mask);
    }
    if (rename(name.data(), path.c_str()) != 0) {
        Say(path + ": cannot write it: " + std::strerror(errno));
        unlink(name.data());
        return false;
    }
    return true;
}

bool WriteOutput(const std::string* path, const std::string& bytes) {
    if (!path || *path == "-") {
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        return std::fflush(stdout) == 0;
    }
    return WriteAtomically(*path, bytes);
}

bool ReadTable(const std::string& path, std::string& bytes, table::Table& t) {
    if (!ReadBytes(path, bytes)) return false;
    std::vector<table::Diagnostic> errors;
    if (table::Read(bytes, t, errors)) return true;
    for (const table::Diagnostic& d : errors) Say(At(path, d.line, d.column) + d.message);
    return false;
}

// An MLG file whose blocks all read; problems are reported.
bool ReadMlg(const std::string& path, std::vector<uint8_t>& bytes, catalogue::FileReading& file) {
    std::string raw;
    if (!ReadBytes(path, raw)) return false;
    bytes.assign(raw.begin(), raw.end());
    file = catalogue::Read(bytes);
    if (!file.HasErrors()) return true;
    for (const catalogue::Finding& f : file.findings)
        if (f.error) Say(path + ": " + (f.hasOffset ? Offset(f.offset) + ": " : "") + f.what);
    Say(path + ": the file is damaged (zltlang check " + path + " reports every problem)");
    return false;
}

bool ParseLanguageIndex(const Command* command, const std::string& option, const std::string& value, size_t& index) {
    uint32_t n = 0;
    if (!text::ParseUnsigned(value, 65535, n)) {
        UsageError(command, option + " takes a language index from 0 to 65535, not \"" + value + "\"");
        return false;
    }
    index = n;
    return true;
}

// ---- compile ------------------------------------------------------------------

int RunCompile(const Arguments& a) {
    if (a.positional.size() != 1) return UsageError(a.command, "compile takes one table");
    const std::string* out = a.Value("-o");
    if (!out) return UsageError(a.command, "compile needs -o FILE.mlg");
    const std::string& path = a.positional[0];
    std::string bytes;
    table::Table t;
    if (!ReadTable(path, bytes, t)) return kProblem;
    std::vector<uint8_t> image;
    std::string error;
    if (!catalogue::Compile(t, image, error)) {
        Say(path + ": " + error);
        return kProblem;
    }
    return WriteAtomically(*out, std::string(image.begin(), image.end())) ? kOk : kProblem;
}

// ---- dump ---------------------------------------------------------------------

int RunDump(const Arguments& a) {
    if (a.positional.size() != 1) return UsageError(a.command, "dump takes one MLG file");
    const std::string& path = a.positional[0];
    std::vector<uint8_t> bytes;
    catalogue::FileReading file;
    if (!ReadMlg(path, bytes, file)) return kProblem;
    std::vector<std::string> lost;
    const table::Table t = catalogue::ToTable(file, bytes, lost);
    const bool strict = a.Flag("--strict");
    for (size_t i = 0; i < lost.size() && i < kMaxListed; ++i)
        Say(path + ": " + (strict ? "" : "warning: ") + "the table cannot hold this: " + lost[i]);
    if (lost.size() > kMaxListed) Say(path + ": and " + std::to_string(lost.size() - kMaxListed) + " more such differences");
    if (!lost.empty()) {
        if (strict) {
            Say(path + ": compiling the dump would not give this file back");
            return kProblem;
        }
        Say(path + ": warning: compiling the dump gives a different file");
    }
    return WriteOutput(a.Value("-o"), table::Write(t)) ? kOk : kProblem;
}

// ---- check --------------------------------------------------------------------

int RunCheck(const Arguments& a) {
    if (a.positional.size() != 1) return UsageError(a.command, "check takes one MLG file");
    const std::string& path = a.positional[0];
    std::string raw;
    if (!ReadBytes(path, raw)) return kProblem;
    const std::vector<uint8_t> bytes(raw.begin(), raw.end());
    const catalogue::FileReading file = catalogue::Read(bytes);
    size_t errors = 0;
    size_t warnings = 0;

    std::printf("%s: %zu bytes", path.c_str(), bytes.size());
    if (file.headerRead)
        std::printf(", maxLanguage %u, %zu language blocks", static_cast<unsigned>(file.maxLanguage), file.present);
    std::printf("\n");
    for (const catalogue::Finding& f : file.findings) {
        (f.error ? errors : warnings) += 1;
        std::printf("%s: %s%s%s\n", path.c_str(), f.hasOffset ? (Offset(f.offset) + ": ").c_str() : "",
                    f.error ? "" : "warning: ", f.what.c_str());
    }

    if (file.present > 0) {
        size_t baseTexts = 0;
        std::set<uint16_t> baseIds;
        for (const mlg::Entry& e : file.blocks[0]->entries)
            if (baseIds.insert(e.id).second && !catalogue::Visible(e.text).empty()) ++baseTexts;
        std::printf("Coverage against block 0 (%zu ids, %zu texts that are not empty):\n", baseIds.size(), baseTexts);
        for (const catalogue::Coverage& c : catalogue::Cover(file)) {
            std::printf("  %s: %zu translated, %zu empty, %zu missing", SectionName(c.language).c_str(), c.translated,
                        c.empty.size(), c.missing.size());
            if (!c.notInBase.empty()) std::printf("; %zu not in block 0", c.notInBase.size());
            std::printf("\n");
            if (!c.empty.empty()) std::printf("    empty: %s\n", IdList(c.empty).c_str());
            if (!c.missing.empty()) std::printf("    missing: %s\n", IdList(c.missing).c_str());
            if (!c.notInBase.empty()) std::printf("    not in block 0 or empty there: %s\n", IdList(c.notInBase).c_str());
        }
        if (file.present == 1) std::printf("  (no other block)\n");
    }

    if (const std::string* ini = a.Value("--ini")) {
        const settings::Report report = settings::Check(*ini);
        std::printf("Settings %s:\n", ini->c_str());
        for (const settings::Language& l : report.languages) {
            if (!l.complete) continue;
            std::printf("  %s  %s  ID %s  code page %d%s\n", l.section.c_str(), l.name.c_str(), Hex4(l.id).c_str(),
                        static_cast<int>(l.codePage), l.codePageKnown ? "" : " (unknown)");
        }
        for (const settings::Finding& f : report.findings) {
            (f.error ? errors : warnings) += 1;
            const std::string where = f.line ? At(*ini, f.line, f.column) : *ini + ": ";
            std::printf("%s%s%s\n", where.c_str(), f.error ? "" : "warning: ", f.what.c_str());
        }
        if (report.readable && report.numberLangs > 0 && file.headerRead) {
            const size_t languages = static_cast<size_t>(report.numberLangs);
            size_t missing = 0;
            for (size_t k = 0; k < languages && k < 65536; ++k) {
                if (k < file.blocks.size() && file.blocks[k]) continue;
                ++errors;
                if (++missing <= kMaxListed)
                    std::printf("%s: %s has no block in %s: its lookups find nothing\n", ini->c_str(),
                                SectionName(k).c_str(), path.c_str());
            }
            if (missing > kMaxListed)
                std::printf("%s: and %zu more languages without a block\n", ini->c_str(), missing - kMaxListed);
            if (file.present > languages) {
                ++warnings;
                std::printf("%s: warning: NumberLangs is %zu, but %s has %zu blocks; the blocks from %zu on are never read\n",
                            ini->c_str(), languages, path.c_str(), file.present, languages);
            }
            for (const settings::Language& l : report.languages) {
                if (!l.complete || !l.codePageKnown || l.index >= file.blocks.size() || !file.blocks[l.index]) continue;
                size_t count = 0;
                size_t texts = 0;
                std::map<char32_t, uint16_t> examples;  // character -> first id
                for (const mlg::Entry& e : file.blocks[l.index]->entries) {
                    std::vector<char32_t> found;
                    const size_t n = settings::CountUnrepresentable(l.codePage, e.text, &found);
                    if (n == 0) continue;
                    count += n;
                    ++texts;
                    for (char32_t c : found) examples.emplace(c, e.id);
                }
                if (count == 0) {
                    std::printf("  %s: every character fits code page %d\n", l.section.c_str(), static_cast<int>(l.codePage));
                    continue;
                }
                ++warnings;
                std::string shown;
                size_t listed = 0;
                for (const auto& [c, id] : examples) {
                    if (listed++ == 5) {
                        shown += ", ...";
                        break;
                    }
                    shown += (listed > 1 ? ", " : "") + text::CodePointName(c) + " (id " + std::to_string(id) + ")";
                }
                std::printf("%s: warning: %s (%s, code page %d): %s in %s cannot be represented and "
                            "become the default character in GetLanguageStringA: %s\n",
                            ini->c_str(), l.section.c_str(), l.name.c_str(), static_cast<int>(l.codePage),
                            Count(count, "character").c_str(), Count(texts, "text").c_str(), shown.c_str());
            }
        }
    }
    std::printf("%s, %s\n", Count(errors, "error").c_str(), Count(warnings, "warning").c_str());
    return errors ? kProblem : kOk;
}

// ---- get ----------------------------------------------------------------------

int RunGet(const Arguments& a) {
    const std::string* ini = a.Value("--ini");
    const std::string* mlgPath = a.Value("--mlg");
    if (!ini) return UsageError(a.command, "get needs --ini SETTINGS");
    if (!mlgPath) return UsageError(a.command, "get needs --mlg FILE");
    if (a.positional.empty()) return UsageError(a.command, "get needs at least one string id");
    std::vector<uint32_t> ids;
    for (const std::string& id : a.positional) {
        uint32_t value = 0;
        if (!text::ParseUnsigned(id, 0xFFFFFFFFu, value))
            return UsageError(a.command, "\"" + id + "\" is not a string id (decimal or 0x hexadecimal)");
        ids.push_back(value);
    }
    std::optional<uint32_t> languageId;
    if (const std::string* lang = a.Value("--lang")) {
        uint32_t value = 0;
        if (!text::ParseUnsigned(*lang, 0xFFFFFFFFu, value))
            return UsageError(a.command, "--lang takes a language ID such as 0x0407 or 1031, not \"" + *lang + "\"");
        languageId = value;
    }
    std::string ignored;
    if (!ReadBytes(*ini, ignored) || !ReadBytes(*mlgPath, ignored)) return kProblem;
    // The library takes the names as they stand; relative names would be
    // taken against its own idea of a directory on Windows.
    const std::string iniPath = fs::absolute(*ini).string();
    std::u16string mlgName;
    if (!text::Utf8ToUtf16(fs::absolute(*mlgPath).string(), mlgName)) {
        Say(*mlgPath + ": the file name is not valid UTF-8");
        return kProblem;
    }
    const std::basic_string<ZLTchar> wideName(mlgName.begin(), mlgName.end());

    const uint32_t index = InitializeZLTlagTls();
    if (index == ZLTLANG_NO_INDEX) {
        Say("zltlang: the library could not create a language context");
        return kProblem;
    }
    int status = kOk;
    if (SetInitZLTlagIniFile(index, iniPath.c_str()) != 1) {
        Say(*ini + ": the library cannot load this settings file (zltlang check FILE --ini " + *ini + " tells why)");
        status = kProblem;
    } else if (languageId && SetActiveLanguage(index, *languageId) != 1) {
        Say(*ini + ": no language has the ID " + Hex4(*languageId) + " (" + std::to_string(*languageId) + ")");
        status = kProblem;
    } else if (SetMLGFile(index, wideName.c_str()) != 1) {
        Say(*mlgPath + ": the library does not take this file name");
        status = kProblem;
    } else {
        const bool ansi = a.Flag("--ansi");
        const int units = 65536;
        std::vector<ZLTchar> wide(units + 1);
        std::vector<char> narrow(2 * units + 2);
        for (uint32_t id : ids) {
            int found;
            std::string out;
            if (ansi) {
                found = GetLanguageStringA(index, id, narrow.data(), static_cast<int>(narrow.size()));
                if (found) out.assign(narrow.data(), strnlen(narrow.data(), narrow.size()));
            } else {
                found = GetLanguageStringW(index, id, wide.data(), units);
                if (found) {
                    std::u16string got;
                    for (size_t i = 0; wide[i]; ++i) got.push_back(static_cast<char16_t>(wide[i]));
                    out = text::Utf16ToUtf8(got);
                }
            }
            if (!found) {
                Say(*mlgPath + ": no text with the id " + std::to_string(id) +
                    " in the active language (the id is missing, or the language's block does not load)");
                status = kProblem;
                continue;
            }
            out.push_back('\n');
            std::fwrite(out.data(), 1, out.size(), stdout);
        }
    }
    UnInitializeZLTlagTls(index);
    if (std::fflush(stdout) != 0) status = kProblem;
    return status;
}

// ---- export-po ----------------------------------------------------------------

// The text of the first entry of each id, as lookups see it.
std::map<uint16_t, std::u16string> TextsOf(const mlg::Block& block) {
    std::map<uint16_t, std::u16string> texts;
    for (const mlg::Entry& e : block.entries) texts.emplace(e.id, catalogue::Visible(e.text));
    return texts;
}

bool HasUnpaired(const std::u16string& units) {
    bool lossy = false;
    text::Utf16ToUtf8(units, &lossy);
    return lossy;
}

std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M+0000", &parts);
    return text;
}

int RunExportPo(const Arguments& a) {
    if (a.positional.size() != 1) return UsageError(a.command, "export-po takes one MLG file");
    const std::string* out = a.Value("-o");
    const std::string* lang = a.Value("--lang");
    if (!out) return UsageError(a.command, "export-po needs -o FILE.po");
    if (!lang) return UsageError(a.command, "export-po needs --lang K, the language index to translate");
    size_t k = 0;
    size_t base = 0;
    if (!ParseLanguageIndex(a.command, "--lang", *lang, k)) return kUsage;
    if (const std::string* b = a.Value("--base"))
        if (!ParseLanguageIndex(a.command, "--base", *b, base)) return kUsage;
    const std::string& path = a.positional[0];
    std::vector<uint8_t> bytes;
    catalogue::FileReading file;
    if (!ReadMlg(path, bytes, file)) return kProblem;
    for (size_t wanted : {base, k}) {
        if (wanted >= file.present) {
            Say(path + ": there is no block for language " + std::to_string(wanted) + " (the file has blocks 0 to " +
                std::to_string(file.present - 1) + ")");
            return kProblem;
        }
    }
    const std::map<uint16_t, std::u16string> source = TextsOf(*file.blocks[base]);
    const std::map<uint16_t, std::u16string> target = TextsOf(*file.blocks[k]);

    po::Catalog catalog;
    po::Message header;
    header.comments = {"Texts of " + fs::path(path).filename().string() + ", language " + std::to_string(k) +
                           ", translated from language " + std::to_string(base) + ".",
                       "msgctxt is the string id; zltlang import-po puts the translations back into the table."};
    const std::string* code = a.Value("--language");
    header.strings = {"Project-Id-Version: " + fs::path(path).filename().string() + "\n" +
                      "PO-Revision-Date: " + UtcNow() + "\n" + "Last-Translator: \n" + "Language-Team: \n" +
                      "Language: " + (code ? *code : std::string()) + "\n" + "MIME-Version: 1.0\n" +
                      "Content-Type: text/plain; charset=UTF-8\n" + "Content-Transfer-Encoding: 8bit\n" +
                      "X-Generator: zltlang\n" + "X-ZLTlang-Language: " + std::to_string(k) + "\n" +
                      "X-ZLTlang-Base: " + std::to_string(base) + "\n"};
    catalog.messages.push_back(header);

    size_t translated = 0, untranslated = 0, fuzzy = 0;
    for (const auto& [id, units] : source) {
        if (units.empty()) continue;  // nothing to translate
        if (HasUnpaired(units)) {
            Say(path + ": warning: id " + std::to_string(id) + " is left out: its text in language " +
                std::to_string(base) + " holds an unpaired surrogate, which a PO file cannot carry");
            continue;
        }
        po::Message m;
        m.hasContext = true;
        m.context = std::to_string(id);
        m.id = text::Utf16ToUtf8(units);
        std::string translation;
        auto it = target.find(id);
        if (it != target.end() && !it->second.empty()) {
            if (HasUnpaired(it->second)) {
                Say(path + ": warning: id " + std::to_string(id) + " is exported untranslated: its text in language " +
                    std::to_string(k) + " holds an unpaired surrogate, which a PO file cannot carry");
            } else {
                translation = text::Utf16ToUtf8(it->second);
            }
        }
        m.strings = {translation};
        if (translation.empty()) {
            ++untranslated;
        } else {
            // msgfmt --check wants both texts to begin and end alike with a
            // line break; a translation that does not is left for review.
            const bool startsAlike = (m.id.front() == '\n') == (translation.front() == '\n');
            const bool endsAlike = (m.id.back() == '\n') == (translation.back() == '\n');
            if (!startsAlike || !endsAlike) {
                m.flags.push_back("fuzzy");
                m.extracted.push_back("The translation and the source differ in leading or trailing line breaks.");
                ++fuzzy;
            } else {
                ++translated;
            }
        }
        catalog.messages.push_back(std::move(m));
    }
    if (!WriteAtomically(*out, po::Write(catalog))) return kProblem;
    std::printf("%s: %zu translated, %zu fuzzy, %zu untranslated\n", out->c_str(), translated, fuzzy, untranslated);
    return kOk;
}

// ---- import-po ----------------------------------------------------------------

int RunImportPo(const Arguments& a) {
    if (a.positional.size() != 1) return UsageError(a.command, "import-po takes one PO file");
    const std::string* lang = a.Value("--lang");
    const std::string* into = a.Value("--into");
    if (!lang) return UsageError(a.command, "import-po needs --lang K, the table column to fill");
    if (!into) return UsageError(a.command, "import-po needs --into TABLE.tsv");
    size_t k = 0;
    if (!ParseLanguageIndex(a.command, "--lang", *lang, k)) return kUsage;
    const std::string& poPath = a.positional[0];

    std::string poBytes;
    if (!ReadBytes(poPath, poBytes)) return kProblem;
    po::Catalog catalog;
    std::vector<po::Diagnostic> poErrors;
    if (!po::Read(poBytes, catalog, poErrors)) {
        for (const po::Diagnostic& d : poErrors) Say(At(poPath, d.line, d.column) + d.message);
        return kProblem;
    }
    size_t base = 0;
    for (const po::Message& m : catalog.messages) {
        if (!m.IsHeader() || m.strings.empty()) continue;
        const std::string language = po::HeaderField(m.strings[0], "X-ZLTlang-Language");
        if (!language.empty() && language != std::to_string(k)) {
            Say(At(poPath, m.line, 1) + "the file holds the texts of language " + language + ", not of language " +
                std::to_string(k));
            return kProblem;
        }
        uint32_t b = 0;
        if (text::ParseUnsigned(po::HeaderField(m.strings[0], "X-ZLTlang-Base"), 65535, b)) base = b;
    }

    std::string tableBytes;
    table::Table t;
    if (!ReadTable(*into, tableBytes, t)) return kProblem;
    if (k >= t.labels.size()) {
        Say(*into + ": the table has no column for language " + std::to_string(k) + " (it has 0 to " +
            std::to_string(t.labels.size() - 1) + ")");
        return kProblem;
    }
    std::map<uint16_t, const table::Row*> rows;
    for (const table::Row& row : t.rows) rows.emplace(row.id, &row);

    struct Replacement {
        table::Span span;
        std::string cell;
    };
    std::vector<Replacement> replacements;
    std::map<uint16_t, unsigned> seen;  // id -> line
    std::vector<uint16_t> unknown;
    size_t problems = 0, untranslated = 0, fuzzySkipped = 0, changed = 0, same = 0;
    for (const po::Message& m : catalog.messages) {
        if (m.IsHeader()) continue;
        uint32_t id = 0;
        if (!m.hasContext || !text::ParseUnsigned(m.context, 65535, id)) {
            Say(At(poPath, m.line, 1) + (m.hasContext ? "the msgctxt \"" + m.context + "\" is not a string id"
                                                      : std::string("an entry without msgctxt (the string id)")));
            ++problems;
            continue;
        }
        if (m.hasPlural) {
            Say(At(poPath, m.line, 1) + "id " + std::to_string(id) + " has plural forms, which MLG texts do not have");
            ++problems;
            continue;
        }
        auto [earlier, added] = seen.emplace(static_cast<uint16_t>(id), m.line);
        if (!added) {
            Say(At(poPath, m.line, 1) + "id " + std::to_string(id) + " is given a second time (first on line " +
                std::to_string(earlier->second) + ")");
            ++problems;
            continue;
        }
        auto row = rows.find(static_cast<uint16_t>(id));
        if (row == rows.end()) {
            unknown.push_back(static_cast<uint16_t>(id));
            Say(At(poPath, m.line, 1) + "warning: id " + std::to_string(id) + " is not in " + *into + "; it is left out");
            continue;
        }
        if (m.HasFlag("fuzzy") && !a.Flag("--fuzzy")) {
            ++fuzzySkipped;
            continue;
        }
        const std::string& translation = m.strings.empty() ? std::string() : m.strings[0];
        if (translation.empty()) {
            ++untranslated;
            continue;
        }
        std::u16string units;
        text::Utf8ToUtf16(translation, units);  // the reader has checked it
        if (units.size() > table::kMaxTextUnits) {
            Say(At(poPath, m.line, 1) + "the translation of id " + std::to_string(id) + " is longer than 65535 UTF-16 units");
            ++problems;
            continue;
        }
        const table::Row& r = *row->second;
        if (base < r.texts.size() && text::Utf16ToUtf8(catalogue::Visible(r.texts[base])) != m.id)
            Say(At(poPath, m.line, 1) + "warning: the text of id " + std::to_string(id) + " in language " +
                std::to_string(base) + " has changed since the export; the translation is taken all the same");
        if (r.texts[k] == units) {
            ++same;
            continue;
        }
        replacements.push_back({r.cells[k], table::Escape(units)});
        ++changed;
    }
    if (problems) {
        Say(poPath + ": nothing was imported");
        return kProblem;
    }
    std::sort(replacements.begin(), replacements.end(),
              [](const Replacement& x, const Replacement& y) { return x.span.begin > y.span.begin; });
    std::string result = tableBytes;
    for (const Replacement& r : replacements) result.replace(r.span.begin, r.span.end - r.span.begin, r.cell);
    if (!replacements.empty() && !WriteAtomically(*into, result)) return kProblem;
    std::printf("%s: language %zu: %zu texts changed, %zu unchanged, %zu untranslated, %zu fuzzy left out, %zu unknown ids\n",
                into->c_str(), k, changed, same, untranslated, fuzzySkipped, unknown.size());
    return kOk;
}

// ---- Commands -------------------------------------------------------------------

const Command kCommands[] = {
    {"compile", "zltlang compile TABLE.tsv -o FILE.mlg",
     "Compiles a text table into an MLG file: one block per language column, maxLanguage = blocks - 1,\n"
     "bytes 2 to 5 zero, entries sorted by id. The same table always gives the same bytes.\n"
     "\n"
     "The table is UTF-8, tab-separated. The first line is the header: id, optionally extra, then one\n"
     "label per language index in order. Each further line: an id (0 to 65535, decimal or 0x hex), its\n"
     "extra value if the header has that column (empty for 0), and its text in each language. In texts\n"
     "\\t, \\n, \\r, \\\\ and \\uXXXX (one UTF-16 unit, also an unpaired surrogate) are escapes. An empty\n"
     "cell is an empty text; every id gets an entry in every block.\n"
     "\n"
     "  -o FILE.mlg   the file to write (written whole or not at all)\n",
     {"-o"}, {}, RunCompile},
    {"dump", "zltlang dump FILE.mlg [-o TABLE.tsv] [--strict]",
     "Writes the table of an MLG file in the format compile reads, every block side by side: one row\n"
     "per id found in any block, ids ascending, column labels Lang000, Lang001, ... Characters that are\n"
     "not visible or not valid on their own (control characters, unpaired surrogates) are escaped.\n"
     "compile of the dump of any file that compile wrote gives that file back byte for byte.\n"
     "\n"
     "A table cannot hold everything that other tools may write into an MLG file: an id missing from\n"
     "some blocks (the dump gives it an empty text there), different extra values of one id in\n"
     "different blocks (the dump keeps the lowest block's), an id repeated within a block (the dump\n"
     "keeps the first), unsorted entries, other bytes 2 to 5, another maxLanguage, blocks in another\n"
     "place and bytes no block uses. Each such difference is reported as a warning.\n"
     "\n"
     "  -o TABLE.tsv  write to a file instead of standard output\n"
     "  --strict      refuse (exit 1, nothing written) when compiling the dump would not give the file back\n",
     {"-o"}, {"--strict"}, RunDump},
    {"check", "zltlang check FILE.mlg [--ini SETTINGS]",
     "Reads every block of an MLG file with the library loader's own checks and reports each problem\n"
     "with its offset, then how well every block covers the ids of block 0.\n"
     "\n"
     "  --ini SETTINGS  also check the settings file as the library reads it: NumberLangs against the\n"
     "                  blocks, DefaultLanguage in range, each section complete, IDs unique, code pages\n"
     "                  known, and per language the characters its code page cannot represent\n"
     "\n"
     "Exit status 1 when there is an error; warnings alone leave it 0.\n",
     {"--ini"}, {}, RunCheck},
    {"get", "zltlang get --ini SETTINGS --mlg FILE [--lang ID] [--ansi] ID...",
     "Looks texts up through the library, one line of output per id: UTF-8 from GetLanguageStringW,\n"
     "or with --ansi the bytes GetLanguageStringA gives in the active language's code page.\n"
     "\n"
     "  --ini SETTINGS  the settings file (the library makes it the override for every process)\n"
     "  --mlg FILE      the MLG file\n"
     "  --lang ID       select the language with this language ID first (0x0407 or 1031); like\n"
     "                  SetActiveLanguage this rewrites DefaultLanguage in the settings file\n"
     "  --ansi          print the bytes of GetLanguageStringA\n",
     {"--ini", "--mlg", "--lang"}, {"--ansi"}, RunGet},
    {"export-po", "zltlang export-po FILE.mlg --lang K [--base B] [--language CODE] -o FILE.po",
     "Writes one PO file for translating language K: msgctxt is the string id, msgid the text in the\n"
     "base language (block 0 unless --base), msgstr the text in language K (empty when missing).\n"
     "Texts that are empty in the base language are left out. Translations whose leading or trailing\n"
     "line breaks differ from the source are marked fuzzy, so that msgfmt --check accepts the file.\n"
     "\n"
     "  --lang K         the language index to translate\n"
     "  --base B         the language index of the source texts (0)\n"
     "  --language CODE  the Language header, for example ru or pt_BR\n"
     "  -o FILE.po       the file to write\n",
     {"--lang", "--base", "--language", "-o"}, {}, RunExportPo},
    {"import-po", "zltlang import-po FILE.po --lang K --into TABLE.tsv [--fuzzy]",
     "Puts the translations of a PO file into the column of language K of a table. Only the cells of\n"
     "that column change; everything else in the table keeps its bytes. Untranslated and fuzzy entries\n"
     "leave their cells as they are. Ids the table does not have are reported and left out.\n"
     "\n"
     "  --lang K         the table column (language index) to fill\n"
     "  --into TABLE.tsv the table, rewritten in place\n"
     "  --fuzzy          take fuzzy translations too\n",
     {"--lang", "--into"}, {"--fuzzy"}, RunImportPo},
};

void Overview(FILE* to) {
    std::fprintf(to,
                 "zltlang: builds, inspects and translates MLG catalogues\n"
                 "\n"
                 "usage: zltlang COMMAND [ARGUMENTS]\n"
                 "\n");
    for (const Command& c : kCommands) std::fprintf(to, "  %s\n", c.synopsis);
    std::fprintf(to,
                 "\n"
                 "zltlang COMMAND --help explains a command. Exit status: 0 success, 1 the input has\n"
                 "problems, 2 the command line is wrong.\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        Overview(stderr);
        return kUsage;
    }
    const std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        Overview(stdout);
        return kOk;
    }
    const Command* command = nullptr;
    for (const Command& c : kCommands)
        if (name == c.name) command = &c;
    if (!command) return UsageError(nullptr, "there is no command \"" + name + "\"");

    Arguments a;
    a.command = command;
    bool options = true;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && (arg == "--help" || arg == "-h")) {
            std::printf("usage: %s\n\n%s", command->synopsis, command->help);
            return kOk;
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            std::string option = arg;
            std::optional<std::string> inlineValue;
            const size_t equals = arg.find('=');
            if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos) {
                option = arg.substr(0, equals);
                inlineValue = arg.substr(equals + 1);
            }
            bool takesValue = false, known = false;
            for (const std::string& o : command->valueOptions)
                if (o == option) takesValue = known = true;
            for (const std::string& o : command->flagOptions)
                if (o == option) known = true;
            if (!known) return UsageError(command, name + " has no option " + option);
            if (!takesValue) {
                if (inlineValue) return UsageError(command, option + " takes no value");
                a.flags.insert(option);
                continue;
            }
            if (a.values.count(option)) return UsageError(command, option + " is given twice");
            if (inlineValue) {
                a.values[option] = *inlineValue;
            } else if (i + 1 < argc) {
                a.values[option] = argv[++i];
            } else {
                return UsageError(command, option + " needs a value");
            }
        } else {
            a.positional.push_back(arg);
        }
    }
    return command->run(a);
}
