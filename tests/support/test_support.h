// Helpers shared by the test programs.
#ifndef ZLTLANG_TEST_SUPPORT_H
#define ZLTLANG_TEST_SUPPORT_H

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ZLTlang.h"
#include "context.h"
#include "mlg.h"
#include "mlgfile.h"
#include "faults.h"
#include "platform/platform.h"

namespace fs = std::filesystem;
using WString = std::basic_string<ZLTchar>;

// A fresh directory, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    // name inside the directory, as the library takes it (ANSI / native).
    std::string File(const std::string& name) const;

private:
    fs::path path_;
};

void WriteBytes(const std::string& file, const std::vector<uint8_t>& bytes);
void WriteText(const std::string& file, const std::string& text);
std::string ReadText(const std::string& file);

// UTF-8 to the library's UTF-16 unit type and back.
WString W(const std::string& utf8);
WString W(const std::u16string& units);
std::string Utf8(const WString& units);
#ifdef _WIN32
// wchar_t and char16_t strings are distinct types only on Windows.
std::string Utf8(const std::u16string& units);
#endif

// The ids in the table of context c (0 without a table).
inline uint32_t IdsIn(const LanguageContext* c) {
    uint32_t ids = 0;
    ForEachStringText(c->strings, [&](uint32_t, const ZLTchar*) { ++ids; });
    return ids;
}

// The calling thread's context behind index (null when there is none).
inline LanguageContext* ContextOf(uint32_t index) { return FindContext(index); }

// What the exports tell of the context behind index.
struct SeenLanguage {
    std::string name;
    uint32_t id;
    int32_t codePage;
    bool operator==(const SeenLanguage& other) const {
        return name == other.name && id == other.id && codePage == other.codePage;
    }
};
// Its catalogue through GetLanguageCount and GetLanguageInfoA; empty when none
// is loaded (or there is no context).
std::vector<SeenLanguage> LanguagesOf(uint32_t index);
// The active language's ID through GetActiveLanguage; none when it stores no ID.
std::optional<uint32_t> ActiveIdOf(uint32_t index);
// The text of id through GetLanguageStringW; none when the lookup fails.
std::optional<WString> TextOf(uint32_t index, uint32_t id);

// The no-override state every test starts from and leaves behind.
void ResetSharedSettings();

// A settings file text with one section per language {name, id, acp}.
struct Language {
    std::string name;
    std::string id;
    std::string acp;
};
std::string SettingsText(const std::vector<Language>& languages, const std::string& defaultLanguage = "0");

// Files by native name, also past the classic Windows path limit (through
// the \\?\ form there).
extern const char kSeparator[];  // "\\" or "/"
bool MakeDirectory(const std::string& path);
bool CopyTo(const std::string& from, const std::string& to);  // replaces to
bool Exists(const std::string& path);
std::string ReadFrom(const std::string& file);
void WriteTo(const std::string& file, const std::string& text);
void RemoveFile(const std::string& file);
void RemoveDir(const std::string& dir);
// The last component of a path.
std::string Leaf(const std::string& path);

#ifndef _WIN32
// Runs call with the file-size limit at bytes and SIGXFSZ ignored, then
// restores both; call's result, or -1 when the limit cannot be set.
int WithFileSizeLimit(unsigned long bytes, int (*call)(void*), void* argument);
template <class Call>
int WithFileSizeLimit(unsigned long bytes, Call call) {
    return WithFileSizeLimit(
        bytes, [](void* c) { return (*static_cast<Call*>(c))(); }, &call);
}
#endif

// Path of the shipped library (ZLTlang.dll / libZLTlang.so), as the platform takes it.
std::string ShippedLibraryPath();
// A Unix path as this platform's programs name it (Z:\... under Wine).
std::string NativePath(const std::string& unixPath);

#endif
