// zltlang get: texts looked up through the library.
#include <cstring>
#include <optional>

#include "ZLTlang.h"
#include "commands.h"
#include "support/export_table.h"
#include "files.h"
#include "table.h"
#include "text.h"
#include "tool_platform.h"
#include "words.h"

namespace commands {

namespace {

using namespace cli;
using words::Say;

// The exports of a private copy of the library.
using Library = ExportTable;

// One text as get prints it: UTF-8, escaped as in a table unless raw, so
// that every text takes one line.
std::string Shown(const std::u16string& units, bool raw) {
    return raw ? text::Utf16ToUtf8(units) : table::Escape(units);
}

// What GetLoadReason's reason says, in words.
std::string ReasonWords(int32_t reason, const std::string& key, uint32_t offset) {
    switch (reason) {
        case ZLTLANG_LOAD_SETTINGS_NOT_FOUND: return "there is no settings file at that path";
        case ZLTLANG_LOAD_SETTINGS_UNREADABLE: return "the settings file cannot be read";
        case ZLTLANG_LOAD_NOT_SETTINGS: return "it is no settings file (no NumberLangs, DefaultLanguage or [Lang000] NAME)";
        case ZLTLANG_LOAD_KEY_MISSING: return "the key " + key + " is missing";
        case ZLTLANG_LOAD_NO_LANGUAGES: return "NumberLangs is 0 or less, or more than 65536";
        case ZLTLANG_LOAD_NO_SUCH_LANGUAGE: return "the active language index names no language of the catalogue";
        case ZLTLANG_LOAD_NO_MLG_FILE: return "no MLG file is named";
        case ZLTLANG_LOAD_MLG_NOT_FOUND: return "the MLG file cannot be opened";
        case ZLTLANG_LOAD_NOT_MLG: return "it is no MLG file";
        case ZLTLANG_LOAD_MLG_DAMAGED: return "the MLG file is damaged at byte " + std::to_string(offset);
        case ZLTLANG_LOAD_NO_BLOCK: return "the MLG file has no block for the active language";
        case ZLTLANG_LOAD_OUT_OF_MEMORY: return "memory ran out";
        case ZLTLANG_LOAD_MLG_UNREADABLE: return "a read of the MLG file failed";
        default: return "reason " + std::to_string(reason);
    }
}

struct Reasons {
    int32_t catalogue = ZLTLANG_LOAD_NOT_YET;
    int32_t table = ZLTLANG_LOAD_NOT_YET;
    uint32_t offset = 0;
    std::string key;
};

Reasons ReasonsOf(const Library& library, uint32_t index) {
    Reasons r;
    char key[64] = {};
    library.GetLoadReason(index, &r.catalogue, &r.table, &r.offset, key, sizeof key);
    r.key = key;
    return r;
}

int LookUp(const Library& library, const std::string& settings, const std::basic_string<ZLTchar>& mlgName,
           const Arguments& a, const std::vector<uint32_t>& ids, const std::optional<uint32_t>& languageId) {
    const std::string& ini = *a.Value("--ini");
    const std::string& mlgPath = *a.Value("--mlg");
    const uint32_t index = library.InitializeZLTlagTls();
    if (index == ZLTLANG_NO_INDEX) {
        Say("zltlang: the library could not create a language context");
        return kProblem;
    }
    int status = kOk;
    if (library.SetInitZLTlagIniFile(index, settings.c_str()) != 1) {
        const Reasons r = ReasonsOf(library, index);
        Say(ini + ": the library cannot load this settings file: " + ReasonWords(r.catalogue, r.key, r.offset) +
            " (zltlang check FILE --ini " + ini + " tells more)");
        status = kProblem;
    } else if (languageId && library.SetActiveLanguage(index, *languageId) != 1) {
        Say(ini + ": no language has the ID " + words::Hex4(*languageId) + " (" + std::to_string(*languageId) + ")");
        status = kProblem;
    } else if (library.SetMLGFile(index, mlgName.c_str()) != 1) {
        Say(mlgPath + ": the library does not take this file name");
        status = kProblem;
    } else {
        const bool ansi = a.Flag("--ansi");
        const bool raw = a.Flag("--raw");
        std::optional<uint32_t> count;
        uint32_t n = 0;
        if (const std::string* c = a.Value("--count"))
            if (text::ParseUnsigned(*c, 0xFFFFFFFFu, n)) count = n;
        const int units = 65536;
        std::vector<ZLTchar> wide(units + 1);
        std::vector<char> narrow(2 * units + 2);
        for (uint32_t id : ids) {
            int found;
            std::string out;
            if (ansi) {
                found = count ? library.GetLanguagePluralStringA(index, id, *count, narrow.data(),
                                                                 static_cast<int32_t>(narrow.size()))
                              : library.GetLanguageStringA(index, id, narrow.data(), static_cast<int>(narrow.size()));
                if (found) out.assign(narrow.data(), strnlen(narrow.data(), narrow.size()));
            } else {
                found = count ? library.GetLanguagePluralStringW(index, id, *count, wide.data(), units + 1)
                              : library.GetLanguageStringW(index, id, wide.data(), units);
                if (found) {
                    std::u16string got;
                    for (size_t i = 0; wide[i]; ++i) got.push_back(static_cast<char16_t>(wide[i]));
                    out = Shown(got, raw);
                }
            }
            if (!found) {
                const Reasons r = ReasonsOf(library, index);
                if (r.table != ZLTLANG_LOAD_OK)
                    Say(mlgPath + ": no text with the id " + std::to_string(id) +
                        ": the active language's texts do not load: " + ReasonWords(r.table, r.key, r.offset));
                else
                    Say(mlgPath + ": no text with the id " + std::to_string(id) + " in the active language");
                status = kProblem;
                continue;
            }
            out.push_back('\n');
            std::fwrite(out.data(), 1, out.size(), stdout);
        }
    }
    library.UnInitializeZLTlagTls(index);
    if (!files::FlushStandardOutput()) status = kProblem;
    return status;
}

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
    uint32_t count = 0;
    if (const std::string* c = a.Value("--count"))
        if (!text::ParseUnsigned(*c, 0xFFFFFFFFu, count))
            return UsageError(a.command, "--count takes a number from 0 to 4294967295, not \"" + *c + "\"");
    if (*ini == "-" || *mlgPath == "-")
        return UsageError(a.command, "get reads its files through the library, which needs them by name, not -");
    std::string ignored;
    if (!files::ReadBytes(*ini, ignored) || !files::ReadBytes(*mlgPath, ignored)) return kProblem;
    // The library takes the names as they stand; relative names would be
    // taken against its own idea of a directory on Windows.
    std::u16string mlgName;
    if (!text::Utf8ToUtf16(toolplatform::Absolute(*mlgPath), mlgName)) {
        Say(*mlgPath + ": the file name is not valid UTF-8");
        return kProblem;
    }
    const std::basic_string<ZLTchar> wideName(mlgName.begin(), mlgName.end());

    toolplatform::LibraryCopy copy;
    std::string why;
    if (!toolplatform::OpenLibraryCopy(ZLTLANG_LIBRARY_FILE_NAME, *ini, copy, why)) {
        Say("zltlang: cannot load a private copy of the library: " + why);
        return kProblem;
    }
    Library library;
    int status = kProblem;
    if (!BindExports(library, [&copy](const char* name) { return toolplatform::LibrarySymbol(copy, name); })) {
        Say("zltlang: the library lacks an export that get needs");
    } else {
        status = LookUp(library, copy.settings, wideName, a, ids, languageId);
    }
    toolplatform::CloseLibraryCopy(copy);
    return status;
}

}  // namespace

extern const Command kGet = {
    "get",
    "zltlang get --ini SETTINGS --mlg FILE [--lang ID] [--count N] [--ansi | --raw] ID...",
    "Looks texts up through the library, one line of output per id: UTF-8 from GetLanguageStringW,\n"
    "escaped as in a table (\\n, \\t, \\\\, \\uXXXX), or with --ansi the bytes GetLanguageStringA gives\n"
    "in the active language's code page. The lookups run in a private copy of the library, made with\n"
    "a copy of the settings file: other processes that use the library keep their settings file, and\n"
    "the settings file keeps its bytes.\n"
    "\n"
    "  --ini SETTINGS  the settings file\n"
    "  --mlg FILE      the MLG file\n"
    "  --lang ID       select the language with this language ID first (0x0407 or 1031)\n"
    "  --ansi          print the bytes of GetLanguageStringA, as they are\n"
    "  --raw           print the UTF-8 texts as they are, line breaks and all\n"
    "  --count N       take each id as a plural message's base id and print the form the active\n"
    "                  language's rule gives for N (GetLanguagePluralStringW, or A with --ansi)\n",
    {"--ini", "--mlg", "--lang", "--count"},
    {"--ansi", "--raw"},
    RunGet};

}  // namespace commands
