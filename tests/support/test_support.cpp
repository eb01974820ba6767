/*
 * Gives the tests their scratch files, text conversions and ways to look at a context through the
 * library's calls. A typical test makes a TempDir, writes a settings file built by SettingsText
 * into it, and hands the library the path in NativePath's form. LanguagesOf, ActiveIdOf and TextOf
 * then read the result back by context index. The shared settings outlive a single context, so
 * fixtures call ResetSharedSettings before and after each test. The path helpers at the end exist
 * once per platform under the same names.
 */
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "support/ascii.h"
#include "support/utf.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>

// With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the process.
// A return of -1 can mean that the limit could not be set and call never ran.
int WithFileSizeLimit(unsigned long bytes, int (*call)(void*), void* argument) {
    struct rlimit saved;
    if (getrlimit(RLIMIT_FSIZE, &saved) != 0) return -1;
    struct rlimit limited = saved;
    // Only the soft limit drops; the hard one stays, so an unprivileged process may raise it back
    // afterwards.
    limited.rlim_cur = bytes;
    void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
    if (setrlimit(RLIMIT_FSIZE, &limited) != 0) {
        signal(SIGXFSZ, previous);
        return -1;
    }
    int result = call(argument);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
    return result;
}
#endif

TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    std::random_device seed;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate =
            fs::temp_directory_path() / ("zlt-" + std::to_string(seed()) + "-" + std::to_string(counter++));
        // False means the name already exists, so another is tried; other errors throw from here.
        if (fs::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
    std::error_code ignored;
    // A test may have taken away permissions on the directory, which would block the removal. The
    // error_code overloads keep the destructor from throwing.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

std::string TempDir::File(const std::string& name) const { return (path_ / name).string(); }

void WriteBytes(const std::string& file, const std::vector<uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream in a failed state, so this check covers it too.
    if (!out) throw std::runtime_error("cannot write " + file);
}

void WriteText(const std::string& file, const std::string& text) {
    WriteBytes(file, std::vector<uint8_t>(text.begin(), text.end()));
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadText(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

WString W(const std::u16string& units) { return WString(units.begin(), units.end()); }
#ifdef _WIN32
std::string Utf8(const std::u16string& units) { return Utf8(W(units)); }
#endif

WString W(const std::string& utf8) {
    WString out;
    for (size_t at = 0; at < utf8.size();) {
        uint32_t c;
        if (!DecodeUtf8(utf8.data(), utf8.size(), &at, &c)) {
            ADD_FAILURE() << "W() takes UTF-8; byte " << at << " does not start a character";
            // The bad byte becomes U+FFFD and is stepped over, so the loop still reaches the end.
            c = 0xFFFD;
            ++at;
        }
        uint16_t units[2];
        const int count = EncodeUtf16(c, units);
        for (int k = 0; k < count; ++k) out.push_back(static_cast<ZLTchar>(units[k]));
    }
    return out;
}

// An unpaired surrogate is written as its three bytes, so that it shows.
std::string Utf8(const WString& units) {
    std::string out;
    for (size_t i = 0; i < units.size();) {
        unsigned length;
        // At the last unit 0 stands in for the next one; it is no low surrogate, so a high
        // surrogate there counts as unpaired.
        const uint32_t c = Utf16Character(static_cast<uint16_t>(units[i]),
                                          i + 1 < units.size() ? static_cast<uint16_t>(units[i + 1]) : 0, &length);
        i += length;
        unsigned char bytes[kUtf8MaxBytes];
        out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(EncodeUtf8(c, kUnpairedKeep, bytes)));
    }
    return out;
}

void ResetSharedSettings() {
    SharedSettings* shared = PlatformSharedSettings();
    // Flag and path change under one lock, so no other holder of it sees one without the other.
    PlatformSharedSettingsLock();
    shared->overrideSet = 0;
    shared->overridePath[0] = 0;
    PlatformSharedSettingsUnlock();
}

// Values go in as given, so a test can pass text that is not a number. Sections are numbered from
// 0: two languages give NumberLangs=2 and the sections for 0 and 1.
std::string SettingsText(const std::vector<Language>& languages, const std::string& defaultLanguage) {
    std::string text =
        "[main]\nNumberLangs=" + std::to_string(languages.size()) + "\nDefaultLanguage=" + defaultLanguage + "\n";
    for (size_t k = 0; k < languages.size(); ++k) {
        char section[kLanguageSectionCapacity];
        LanguageSectionName(k, section, sizeof section);
        text += std::string("[") + section + "]\nNAME=" + languages[k].name + "\nID=" + languages[k].id +
                "\nACP=" + languages[k].acp + "\n";
    }
    return text;
}

std::string NativePath(const std::string& unixPath) {
#ifdef _WIN32
    // For example, /tmp/a.ini becomes Z:\tmp\a.ini; a path without a leading slash is returned
    // unchanged.
    if (!unixPath.empty() && unixPath[0] == '/') {
        std::string path = "Z:" + unixPath;
        for (char& c : path)
            if (c == '/') c = '\\';
        return path;
    }
#endif
    return unixPath;
}

std::string ShippedLibraryPath() {
    const char* path = std::getenv("ZLT_TEST_LIBRARY");
    return path ? NativePath(path) : std::string();
}

#ifdef _WIN32
#include <windows.h>

const char kSeparator[] = "\\";
// The prefix lifts the MAX_PATH limit but also turns off path normalisation, so the path must be
// absolute and use backslashes. Each byte is widened by itself, which suits ASCII only.
static std::wstring Long(const std::string& path) { return L"\\\\?\\" + std::wstring(path.begin(), path.end()); }
bool MakeDirectory(const std::string& path) { return CreateDirectoryW(Long(path).c_str(), nullptr) != 0; }
bool CopyTo(const std::string& from, const std::string& to) {
    return CopyFileW(Long(from).c_str(), Long(to).c_str(), FALSE) != 0;
}
bool Exists(const std::string& path) { return GetFileAttributesW(Long(path).c_str()) != INVALID_FILE_ATTRIBUTES; }
std::string ReadFrom(const std::string& file) {
    std::string text;
    if (FILE* in = _wfopen(Long(file).c_str(), L"rb")) {
        char chunk[512];
        size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, in)) > 0) text.append(chunk, n);
        fclose(in);
    }
    return text;
}
void WriteTo(const std::string& file, const std::string& text) {
    FILE* out = _wfopen(Long(file).c_str(), L"wb");
    // A failure here returns from this function only; the calling test runs on.
    ASSERT_NE(out, nullptr) << file;
    fwrite(text.data(), 1, text.size(), out);
    fclose(out);
}
void RemoveFile(const std::string& file) { DeleteFileW(Long(file).c_str()); }
void RemoveDir(const std::string& dir) { RemoveDirectoryW(Long(dir).c_str()); }
#else
const char kSeparator[] = "/";
bool MakeDirectory(const std::string& path) { return fs::create_directory(path); }
bool CopyTo(const std::string& from, const std::string& to) {
    return fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}
bool Exists(const std::string& path) { return fs::exists(path); }
std::string ReadFrom(const std::string& file) { return ReadText(file); }
void WriteTo(const std::string& file, const std::string& text) { WriteText(file, text); }
void RemoveFile(const std::string& file) { std::remove(file.c_str()); }
void RemoveDir(const std::string& dir) { fs::remove(dir); }
#endif

// Without a separator, npos + 1 wraps to 0 and the whole path is returned.
std::string Leaf(const std::string& path) { return path.substr(path.find_last_of("/\\") + 1); }

std::vector<SeenLanguage> LanguagesOf(uint32_t index) {
    std::vector<SeenLanguage> seen;
    int32_t count = 0;
    if (!GetLanguageCount(index, &count)) return seen;
    for (int32_t k = 0; k < count; ++k) {
        SeenLanguage language{"", 0, 0};
        char name[256];
        if (!GetLanguageInfoA(index, k, &language.id, &language.codePage, name, sizeof name)) {
            ADD_FAILURE() << "language " << k << " of " << count << " cannot be read";
            break;
        }
        language.name = name;
        seen.push_back(language);
    }
    return seen;
}

std::optional<uint32_t> ActiveIdOf(uint32_t index) {
    // Two sentinels, so that any ID the call stores shows.
    uint32_t first = 0, second = ~0u;
    // A call that succeeds without storing anything leaves 0 and ~0u, which differ, so the result
    // is empty; a stored 5 makes both 5.
    if (!GetActiveLanguage(index, &first) || !GetActiveLanguage(index, &second) || first != second) return {};
    return first;
}

std::optional<WString> TextOf(uint32_t index, uint32_t id) {
    // Room for the longest text an MLG entry holds.
    std::vector<ZLTchar> text(0x10001, ZLTchar(0));
    // The size passed is one less than the buffer's, so the last element stays zero and ends the
    // string built below.
    if (!GetLanguageStringW(index, id, text.data(), 0x10000)) return {};
    return WString(text.data());
}
