// ZLTlang for C++17: the C calls of ZLTlang.h behind a move-only context.
//
// A zlt::Context owns one language context of the thread that made it
// (InitializeZLTlagTls, released by UnInitializeZLTlagTls when the Context
// goes); use it on that thread only. Nothing throws: failures are false, an
// empty std::optional or an empty vector.
//
//     zlt::Context zlt;
//     zlt.setSettingsFile("ZLTlang.ini");   // in the working directory: loads the language list
//     zlt.setMlgFile("texts.mlg");          // after the settings file
//     if (auto title = zlt.utf8(1)) puts(title->c_str());
#ifndef ZLTLANG_HPP
#define ZLTLANG_HPP

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "ZLTlang.h"

#if defined(_WIN32)
// The ANSI form of a settings-file name; declared as windows.h declares it.
extern "C" __declspec(dllimport) int __stdcall WideCharToMultiByte(unsigned int, unsigned long, const wchar_t*, int,
                                                                   char*, int, const char*, int*);
#endif

namespace zlt {

// Why the last loads of a context ended as they did (GetLoadReason): each a
// ZLTLANG_LOAD_* reason.
struct LoadReason {
    int32_t catalogue;  // of the language list
    int32_t table;      // of the active language's texts
    uint32_t offset;    // where the MLG file is damaged
    std::string key;    // the missing key, as "[Lang001] ACP"
};

// One language of the settings file.
struct Language {
    uint32_t id;          // the language ID, as setLanguage takes it
    int32_t codePage;     // the ANSI code page of its texts
    std::u16string name;  // its NAME
};

class Context {
public:
    // A new context for the calling thread; valid() tells whether one was made.
    // When the settings file names no active language, the user's preferred
    // one becomes active, as with setSettingsFile.
    Context() noexcept : index_(InitializeZLTlagTls()) {
        if (valid()) ChooseLanguageIfNone();
    }
    ~Context() { Release(); }
    Context(Context&& other) noexcept : index_(std::exchange(other.index_, ZLTLANG_NO_INDEX)) {}
    Context& operator=(Context&& other) noexcept {
        if (this != &other) {
            Release();
            index_ = std::exchange(other.index_, ZLTLANG_NO_INDEX);
        }
        return *this;
    }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    bool valid() const noexcept { return index_ != ZLTLANG_NO_INDEX; }
    explicit operator bool() const noexcept { return valid(); }
    // The TLS index, for the C calls.
    uint32_t index() const noexcept { return index_; }

    // Loads the language list from file, which every process then uses; the
    // MLG file must be named again afterwards. A relative name is taken in
    // the working directory, on every system. When the file names no active
    // language (DefaultLanguage=-1: not chosen yet), the user's preferred
    // language becomes active, else the first one. false when the name has
    // no exact form in the system's ANSI code page or the file does not load.
    bool setSettingsFile(const std::filesystem::path& file) {
        std::error_code failed;
        const std::filesystem::path absolute = file.empty() ? file : std::filesystem::absolute(file, failed);
        std::string ansi;
        if (failed || !Ansi(absolute, ansi) || SetInitZLTlagIniFile(index_, ansi.c_str()) != 1) return false;
        ChooseLanguageIfNone();
        return true;
    }
    // The ID of the language that best fits the user's preferred languages;
    // empty when none of them fits.
    std::optional<uint32_t> preferredLanguage() const {
        uint32_t id = 0;
        int32_t count = 0;
        if (GetLanguageCount(index_, &count) != 1 || count == 0 || GetPreferredLanguage(index_, &id) != 1 || id == 0)
            return {};  // 0: none fits
        return id;
    }
    // Names the MLG file, read at the next lookup.
    bool setMlgFile(const std::filesystem::path& file) {
        std::basic_string<ZLTchar> wide;
        return Wide(file, wide) && SetMLGFile(index_, wide.c_str()) == 1;
    }
    // Makes the language with this ID active (and the default).
    bool setLanguage(uint32_t languageId) { return SetActiveLanguage(index_, languageId) == 1; }
    // The active language's ID; empty when no language is active.
    std::optional<uint32_t> language() const {
        // The call stores an ID only when there is an active language: two
        // different starting values tell whether it did.
        uint32_t id = 0;
        uint32_t again = ~0u;
        if (GetActiveLanguage(index_, &id) != 1 || GetActiveLanguage(index_, &again) != 1 || id != again) return {};
        return id;
    }
    // The languages of the settings file, in their order.
    std::vector<Language> languages() const {
        std::vector<Language> list;
        int32_t count = 0;
        if (GetLanguageCount(index_, &count) != 1) return list;
        for (int32_t k = 0; k < count; ++k) {
            Language language{0, 0, {}};
            ZLTchar name[256];
            if (GetLanguageInfoW(index_, k, &language.id, &language.codePage, name, 256) != 1) continue;
            for (const ZLTchar* p = name; *p; ++p) language.name.push_back(static_cast<char16_t>(*p));
            list.push_back(std::move(language));
        }
        return list;
    }

    // Why nothing loads (or ZLTLANG_LOAD_OK when it did).
    LoadReason loadReason() const {
        LoadReason reason{ZLTLANG_LOAD_NOT_YET, ZLTLANG_LOAD_NOT_YET, 0, {}};
        char key[64] = {};
        GetLoadReason(index_, &reason.catalogue, &reason.table, &reason.offset, key, sizeof key);
        reason.key = key;
        return reason;
    }

    // Texts. Each call gives an empty optional (or false) when the id is
    // absent; the forms that take a string to fill reuse its memory, so that
    // a loop over texts costs the C call and a copy, with no allocation.

    // The text of id as UTF-16.
    std::optional<std::u16string> text(uint32_t id) const {
        std::u16string out;
        if (!text(id, out)) return {};
        return out;
    }
    bool text(uint32_t id, std::u16string& out) const {
        const ZLTchar* units = nullptr;
        int32_t length = 0;
        if (GetLanguageStringViewW(index_, id, &units, &length) != 1) return false;
        Assign(out, units, static_cast<size_t>(length));
        return true;
    }
#if defined(_WIN32)
    // The same as a wide string (wchar_t is 16 bits on Windows).
    std::optional<std::wstring> wtext(uint32_t id) const {
        const ZLTchar* units = nullptr;
        int32_t length = 0;
        if (GetLanguageStringViewW(index_, id, &units, &length) != 1) return {};
        return std::wstring(units, units + length);
    }
#endif
    // The text of id as UTF-8, whatever the language's code page.
    std::optional<std::string> utf8(uint32_t id) const {
        std::string out;
        if (!utf8(id, out)) return {};
        return out;
    }
    bool utf8(uint32_t id, std::string& out) const {
        return Bytes(id, out, [&](char* buffer, int32_t size) { return GetLanguageStringU8(index_, id, buffer, size); });
    }
    // The text of id in the active language's ANSI code page, as
    // GetLanguageStringA gives it (empty for a code page it cannot convert to).
    std::optional<std::string> ansi(uint32_t id) const {
        std::string out;
        if (!ansi(id, out)) return {};
        return out;
    }
    bool ansi(uint32_t id, std::string& out) const {
        return Bytes(id, out, [&](char* buffer, int32_t size) { return GetLanguageStringA(index_, id, buffer, size); });
    }

    // The form of the plural message at base id that the active language's
    // rule gives for count (pluralCount tells how a count above 2^32 - 1
    // reaches the rule), as UTF-16, UTF-8 or in the ANSI code page.
    std::optional<std::u16string> plural(uint32_t id, uint64_t count) const {
        std::u16string out;
        if (!plural(id, count, out)) return {};
        return out;
    }
    bool plural(uint32_t id, uint64_t count, std::u16string& out) const {
        const uint32_t n = pluralCount(count);
        ZLTchar units[kShortUnits];
        if (GetLanguagePluralStringW(index_, id, n, units, kShortUnits) != 1) return false;
        const size_t length = std::char_traits<ZLTchar>::length(units);
        // A text cut to fit leaves at most one unit free (a surrogate pair).
        if (length + 2 < kShortUnits) {
            Assign(out, units, length);
            return true;
        }
        // A longer form: a text has at most 65535 units.
        std::unique_ptr<ZLTchar[]> whole(new ZLTchar[kMaxUnits + 1]);
        if (GetLanguagePluralStringW(index_, id, n, whole.get(), kMaxUnits + 1) != 1) return false;
        Assign(out, whole.get(), std::char_traits<ZLTchar>::length(whole.get()));
        return true;
    }
    std::optional<std::string> pluralUtf8(uint32_t id, uint64_t count) const {
        std::string out;
        if (!pluralUtf8(id, count, out)) return {};
        return out;
    }
    bool pluralUtf8(uint32_t id, uint64_t count, std::string& out) const {
        const uint32_t n = pluralCount(count);
        return Bytes(kNoId, out, [&](char* buffer, int32_t size) {
            return GetLanguagePluralStringU8(index_, id, n, buffer, size);
        });
    }
    std::optional<std::string> pluralAnsi(uint32_t id, uint64_t count) const {
        std::string out;
        if (!pluralAnsi(id, count, out)) return {};
        return out;
    }
    bool pluralAnsi(uint32_t id, uint64_t count, std::string& out) const {
        const uint32_t n = pluralCount(count);
        return Bytes(kNoId, out, [&](char* buffer, int32_t size) {
            return GetLanguagePluralStringA(index_, id, n, buffer, size);
        });
    }

    // The count the C calls take for a 64-bit count: itself up to 2^32 - 1,
    // above it 10^9 + count % 10^9, which has the same remainder as count
    // for every divisor of 10^9 (10, 100, ..., 10^9) and, as count does,
    // exceeds every constant below 10^9: every built-in rule, and every rule
    // whose moduli divide 10^9 and whose constants are below it, gives it the
    // form it gives count, as ngettext does on 64-bit Linux.
    static constexpr uint32_t pluralCount(uint64_t count) noexcept {
        return count <= 0xFFFFFFFFu ? static_cast<uint32_t>(count)
                                    : static_cast<uint32_t>(1000000000u + count % 1000000000u);
    }

private:
    static constexpr int32_t kShortUnits = 256;   // texts of fewer units take no second call
    static constexpr int32_t kShortBytes = 512;   // nor those of fewer bytes
    static constexpr int32_t kMaxUnits = 65535;   // the longest text
    static constexpr uint32_t kNoId = 0xFFFFFFFFu;

    // units as a std::u16string: one copy where ZLTchar is char16_t, unit by
    // unit where it is Windows' wchar_t.
    template <typename Unit>
    static void Assign(std::u16string& out, const Unit* units, size_t length) {
        if constexpr (std::is_same_v<Unit, char16_t>)
            out.assign(units, length);
        else
            out.assign(units, units + length);
    }

    // A text in bytes that call(buffer, size) writes, UTF-8 or ANSI: first
    // into a buffer on the stack, then, when the text may have been cut
    // there, into one sized from its length in units (of the text of id,
    // kNoId for a plural form, whose id only the library knows): at most
    // three bytes a unit in either.
    template <typename Call>
    bool Bytes(uint32_t id, std::string& out, Call call) const {
        char bytes[kShortBytes];
        if (call(bytes, kShortBytes) != 1) return false;
        const size_t length = std::char_traits<char>::length(bytes);
        // A text cut to fit leaves at most three bytes free (a four-byte character).
        if (length + 4 < static_cast<size_t>(kShortBytes)) {
            out.assign(bytes, length);
            return true;
        }
        int32_t units = kMaxUnits;
        if (id != kNoId && GetLanguageStringLengthW(index_, id, &units) != 1) return false;
        std::string whole(3 * static_cast<size_t>(units) + 1, '\0');
        if (call(&whole[0], static_cast<int32_t>(whole.size())) != 1) return false;
        whole.resize(std::char_traits<char>::length(whole.c_str()));
        out = std::move(whole);
        return true;
    }

    // No active language: the user's preferred one, else the first.
    void ChooseLanguageIfNone() {
        if (language()) return;
        uint32_t first = 0;
        if (GetLanguageInfoW(index_, 0, &first, nullptr, nullptr, 0) != 1) return;
        setLanguage(preferredLanguage().value_or(first));
    }
    void Release() noexcept {
        if (valid()) UnInitializeZLTlagTls(index_);
        index_ = ZLTLANG_NO_INDEX;
    }

#if defined(_WIN32)
    // A name that maps to another (a best fit or '?') could name another
    // file, so only an exact conversion is taken.
    static bool Ansi(const std::filesystem::path& file, std::string& out) {
        const std::wstring& wide = file.native();
        if (wide.empty()) return true;
        const unsigned long kNoBestFit = 0x400;
        int lossy = 0;
        const int size = WideCharToMultiByte(0, kNoBestFit, wide.c_str(), -1, nullptr, 0, nullptr, &lossy);
        if (size <= 0 || lossy) return false;
        out.assign(static_cast<size_t>(size), '\0');
        if (WideCharToMultiByte(0, kNoBestFit, wide.c_str(), -1, &out[0], size, nullptr, &lossy) != size || lossy)
            return false;
        out.pop_back();  // the terminator
        return true;
    }
    static bool Wide(const std::filesystem::path& file, std::basic_string<ZLTchar>& out) {
        out = file.native();
        return true;
    }
#else
    // The system's ANSI code page is UTF-8 here: names pass as they are.
    static bool Ansi(const std::filesystem::path& file, std::string& out) {
        out = file.native();
        return true;
    }
    // UTF-8 to UTF-16; a name that is not UTF-8 has no UTF-16 form.
    static bool Wide(const std::filesystem::path& file, std::basic_string<ZLTchar>& out) {
        const std::string& bytes = file.native();
        for (size_t i = 0; i < bytes.size();) {
            const unsigned char lead = static_cast<unsigned char>(bytes[i]);
            const size_t length = lead < 0x80                    ? 1
                                  : lead >= 0xC2 && lead <= 0xDF ? 2
                                  : lead >= 0xE0 && lead <= 0xEF ? 3
                                  : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                                 : 0;
            if (length == 0 || bytes.size() - i < length) return false;
            uint32_t c = length == 1 ? lead : lead & (0x7F >> length);
            for (size_t k = 1; k < length; ++k) {
                const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
                if ((next & 0xC0) != 0x80) return false;
                c = (c << 6) | (next & 0x3F);
            }
            static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
            if (c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
            if (c >= 0x10000) {
                out.push_back(static_cast<ZLTchar>(0xD800 + ((c - 0x10000) >> 10)));
                out.push_back(static_cast<ZLTchar>(0xDC00 + ((c - 0x10000) & 0x3FF)));
            } else {
                out.push_back(static_cast<ZLTchar>(c));
            }
            i += length;
        }
        return true;
    }
#endif

    uint32_t index_;
};

}  // namespace zlt

#endif
