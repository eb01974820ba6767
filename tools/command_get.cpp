// zltlang get: texts looked up through the library.
#include <cstring>
#include <filesystem>
#include <optional>

#include "ZLTlang.h"
#include "commands.h"
#include "files.h"
#include "text.h"
#include "words.h"

namespace commands {

namespace {

using namespace cli;
using words::Say;
namespace fs = std::filesystem;

// Everything that can fail without the library is done first: options, ids, file access and the
// file name. Once the context exists there is no early return any more; failures go into status,
// so that control always reaches UnInitializeZLTlagTls.
int RunGet(const Arguments& a) {
    const std::string* ini = a.Value("--ini");
    const std::string* mlgPath = a.Value("--mlg");
    if (!ini) return UsageError(a.command, "get needs --ini SETTINGS");
    if (!mlgPath) return UsageError(a.command, "get needs --mlg FILE");
    if (a.positional.empty()) return UsageError(a.command, "get needs at least one string id");
    std::vector<uint32_t> ids;
    for (const std::string& id : a.positional) {
        uint32_t value = 0;
        // The whole 32-bit range is accepted, as the lookup functions take the id as uint32_t;
        // whether a text exists for it is left to the lookup. One malformed id ends the command
        // before any text is printed.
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
    // The contents are thrown away. The reads only establish that both files can be read, so that
    // an unreadable one ends the command before a library context is created.
    if (!files::ReadBytes(*ini, ignored) || !files::ReadBytes(*mlgPath, ignored)) return kProblem;
    // The library takes the names as they stand; relative names would be
    // taken against its own idea of a directory on Windows.
    const std::string iniPath = fs::absolute(*ini).string();
    std::u16string mlgName;
    if (!text::Utf8ToUtf16(fs::absolute(*mlgPath).string(), mlgName)) {
        Say(*mlgPath + ": the file name is not valid UTF-8");
        return kProblem;
    }
    // This copies one UTF-16 unit into each ZLTchar, whatever the width of that type, so a
    // surrogate pair stays two elements.
    const std::basic_string<ZLTchar> wideName(mlgName.begin(), mlgName.end());

    const uint32_t index = InitializeZLTlagTls();
    if (index == ZLTLANG_NO_INDEX) {
        Say("zltlang: the library could not create a language context");
        return kProblem;
    }
    int status = kOk;
    // The order of this chain matters: the settings file has to be loaded before a language can be
    // selected from it, and lookups start only when settings, language and MLG name have all been
    // accepted. The second step is passed over without --lang.
    if (SetInitZLTlagIniFile(index, iniPath.c_str()) != 1) {
        Say(*ini + ": the library cannot load this settings file (zltlang check FILE --ini " + *ini + " tells why)");
        status = kProblem;
    } else if (languageId && SetActiveLanguage(index, *languageId) != 1) {
        Say(*ini + ": no language has the ID " + words::Hex4(*languageId) + " (" + std::to_string(*languageId) + ")");
        status = kProblem;
    } else if (SetMLGFile(index, wideName.c_str()) != 1) {
        Say(*mlgPath + ": the library does not take this file name");
        status = kProblem;
    } else {
        const bool ansi = a.Flag("--ansi");
        const int units = 65536;
        // The vector has 65537 zeroed elements, but the library is told of 65536. The last element
        // stays zero, so the loop that looks for the terminator ends there at the latest. The
        // narrow buffer has two bytes per unit and two more, 131074, and is scanned with strnlen
        // within its size.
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
                // A missing id does not stop the others: the texts that exist are still printed,
                // and the exit status reports the failure at the end.
                status = kProblem;
                continue;
            }
            out.push_back('\n');
            // fwrite sends exactly the bytes collected, so the code page bytes of --ansi reach the
            // output without being taken as a format or converted.
            std::fwrite(out.data(), 1, out.size(), stdout);
        }
    }
    UnInitializeZLTlagTls(index);
    // Output is buffered, so a write error, such as a full disk, may show only when the buffer is
    // flushed. Without this test the command could report success for lost output.
    if (std::fflush(stdout) != 0) status = kProblem;
    return status;
}

}  // namespace

extern const Command kGet = {
    "get", "zltlang get --ini SETTINGS --mlg FILE [--lang ID] [--ansi] ID...",
    "Looks texts up through the library, one line of output per id: UTF-8 from GetLanguageStringW,\n"
    "or with --ansi the bytes GetLanguageStringA gives in the active language's code page.\n"
    "\n"
    "  --ini SETTINGS  the settings file (the library makes it the override for every process)\n"
    "  --mlg FILE      the MLG file\n"
    "  --lang ID       select the language with this language ID first (0x0407 or 1031); like\n"
    "                  SetActiveLanguage this rewrites DefaultLanguage in the settings file\n"
    "  --ansi          print the bytes of GetLanguageStringA\n",
    {"--ini", "--mlg", "--lang"}, {"--ansi"}, RunGet};

}  // namespace commands
