// The tool's system interface on Windows: UTF-8 names converted to UTF-16
// for the wide-character file functions, the UTF-16 command line, and a
// private copy of the ZLTlang.dll beside the tool. windows.h stays in this
// file (its macros would collide with names elsewhere).
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "tool_platform.h"

namespace toolplatform {

namespace {

// The first call measures and the second fills. The length is passed explicitly, so no terminator
// is counted: the two bytes of "é" give n = 1. Empty input returns early because the API rejects a
// length of zero.
std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], n);
    return wide;
}

// length counts UTF-16 units without a terminator, so a character outside the basic plane counts
// as two. Zero is handled here because the API treats it as an error.
std::string Utf8(const wchar_t* wide, int length) {
    if (length == 0) return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide, length, &utf8[0], n, nullptr, nullptr);
    return utf8;
}

std::string Utf8(const std::wstring& wide) { return Utf8(wide.data(), static_cast<int>(wide.size())); }

// What the system says about error, as one line of UTF-8.
std::string Describe(DWORD error) {
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system stores a pointer to its own buffer through the cast
    // argument, and LocalFree must release it. IGNORE_INSERTS is needed because system messages
    // can hold placeholders such as %1 and no arguments are given.
    const DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string said = n ? Utf8(text, static_cast<int>(n)) : std::string();
    if (text) LocalFree(text);
    // System messages usually end in a full stop and a line break: "Access is denied.\r\n" becomes
    // "Access is denied", which can stand inside a longer message.
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == ' ' || said.back() == '.'))
        said.pop_back();
    // A code without a system text is still reported by number, for example "error 5".
    return said.empty() ? "error " + std::to_string(error) : said;
}

bool WriteAll(HANDLE file, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // WriteFile takes a 32-bit count, so the data goes out in pieces of at most 1 GiB: 2.5 GiB
        // needs at least three calls. A write of zero bytes counts as failure, or the loop might
        // never end.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) return false;
        done += written;
    }
    return true;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

void Start(int& argc, char**& argv) {
    // In text mode the C runtime would write "\r\n" for each "\n" and take Ctrl-Z as the end of
    // input.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return;  // keep the ANSI arguments
    // argv points into these two vectors after the return, so they are static and must not be
    // changed later.
    static std::vector<std::string> utf8;
    static std::vector<char*> pointers;
    for (int i = 0; i < count; ++i) utf8.push_back(Utf8(std::wstring(wide[i])));
    LocalFree(wide);
    // Pointers are taken only once all the strings are in place, because growing utf8 can move
    // them and leave earlier pointers dangling.
    for (std::string& a : utf8) pointers.push_back(&a[0]);
    // C programs may rely on argv[argc] being null.
    pointers.push_back(nullptr);
    argc = count;
    argv = pointers.data();
}

bool ReadWhole(const std::string& path, std::string& bytes, std::string& why) {
    const std::wstring name = Wide(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing file would
    // pass for a directory. That case goes on to CreateFileW, which supplies the reason.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        why = "it is a directory";
        return false;
    }
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        why = Describe(GetLastError());
        return false;
    }
    std::string all;
    char buffer[65536];
    DWORD got = 0;
    // A successful read of zero bytes marks the end of the file; a failed read ends the loop with
    // ok false.
    bool ok = true;
    while ((ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr) != 0) && got > 0) all.append(buffer, got);
    // The error is fetched before CloseHandle, which could change it.
    if (!ok) why = Describe(GetLastError());
    CloseHandle(file);
    if (!ok) return false;
    // The content is swapped in only after a complete read, so a failure leaves the caller's bytes
    // as they were.
    bytes.swap(all);
    return true;
}

bool WriteReplacing(const std::string& path, const std::string& bytes, std::string& why) {
    // cut moves back to just after the last separator or a leading drive colon. "po\de.po" gives
    // "po\" and "de.po", and "C:de.po" gives "C:" and "de.po". A bare name leaves directory empty,
    // which puts the temporary file in the current directory.
    size_t cut = path.size();
    while (cut > 0 && !IsSeparator(path[cut - 1]) && !(cut == 2 && path[1] == ':')) --cut;
    const std::string directory = path.substr(0, cut), base = path.substr(cut);
    HANDLE file = INVALID_HANDLE_VALUE;
    std::wstring temporary;
    for (unsigned attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = Wide(directory + "." + base + ".zltlang-" + std::to_string(GetCurrentProcessId()) + "-" +
                         std::to_string(attempt));
        // CREATE_NEW never opens an existing file. A leftover with the same process id and number
        // only moves the loop on to the next number; other errors end it at once.
        file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (file == INVALID_HANDLE_VALUE) {
        why = Describe(GetLastError());
        return false;
    }
    // The content is flushed before the move, so that path does not come to name data still
    // waiting in the cache.
    const bool ok = WriteAll(file, bytes) && FlushFileBuffers(file);
    const DWORD error = GetLastError();
    // The file was opened without sharing, so it must be closed before MoveFileExW can rename it.
    // The error of the write was saved above for that reason.
    CloseHandle(file);
    if (!ok ||
        !MoveFileExW(temporary.c_str(), Wide(path).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // ok tells which step failed: the move, whose error is current, or the write, whose error
        // was saved.
        why = Describe(ok ? GetLastError() : error);
        DeleteFileW(temporary.c_str());
        return false;
    }
    return true;
}

std::string Absolute(const std::string& path) {
    const std::wstring name = Wide(path);
    // With no buffer the call returns the size including the terminator, and the second call
    // returns the length without it: 5 and then 4 for "C:\a". A second result of n or more means
    // the path grew in between, and path is returned unchanged.
    const DWORD n = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (n == 0) return path;
    std::wstring full(n, L'\0');
    const DWORD written = GetFullPathNameW(name.c_str(), n, &full[0], nullptr);
    if (written == 0 || written >= n) return path;
    full.resize(written);
    return Utf8(full);
}

std::string FileName(const std::string& path) {
    // This is the same backward walk as in WriteReplacing: "C:\po\de.po" gives "de.po", and a path
    // ending in a separator gives an empty name.
    size_t cut = path.size();
    while (cut > 0 && !IsSeparator(path[cut - 1]) && !(cut == 2 && path[1] == ':')) --cut;
    return path.substr(cut);
}

std::string UtcNow() {
    SYSTEMTIME now;
    // GetSystemTime reports UTC, which is what makes the fixed "+0000" below right.
    GetSystemTime(&now);
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u+0000", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute);
    return text;
}

namespace {

// The volume and index that identify a file, or false.
bool FileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    // An access of 0 asks only for the file's attributes, and full sharing lets this work beside
    // other users of the file. FILE_FLAG_BACKUP_SEMANTICS is required for opening directories.
    HANDLE file = CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool ok = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    return ok;
}

// The name as the ANSI functions take it, or false when the ANSI code page
// lacks some of its characters.
bool Narrow(const std::wstring& wide, std::string& narrow) {
    BOOL lost = FALSE;
    const bool utf8 = GetACP() == CP_UTF8;  // takes every name; refuses the lost-character flag
    // Without this flag a character could be replaced by a similar one, and the result would name
    // a different file.
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    // The length -1 includes the terminator in n, so the assign below can stop at the null.
    const int n = WideCharToMultiByte(CP_ACP, flags, wide.c_str(), -1, nullptr, 0, nullptr, utf8 ? nullptr : &lost);
    if (n <= 0 || lost) return false;
    std::vector<char> bytes(static_cast<size_t>(n));
    if (WideCharToMultiByte(CP_ACP, flags, wide.c_str(), -1, bytes.data(), n, nullptr, utf8 ? nullptr : &lost) != n ||
        lost)
        return false;
    narrow.assign(bytes.data());
    return true;
}

// The separator is kept so that a file name can be appended directly: "C:\bin\zltlang.exe" gives
// "C:\bin\".
std::wstring Directory(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

bool CopyTo(const std::wstring& from, const std::wstring& to, std::string& why) {
    // TRUE makes the copy fail if the target already exists.
    if (CopyFileW(from.c_str(), to.c_str(), TRUE)) return true;
    why = Utf8(from) + ": cannot copy it: " + Describe(GetLastError());
    return false;
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION first, second;
    if (!FileIdentity(a, first) || !FileIdentity(b, second)) return false;
    return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber && first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

bool OpenLibraryCopy(const std::string& libraryName, const std::string& settingsPath, LibraryCopy& copy,
                     std::string& why) {
    // The shipped DLL is the one beside the tool, never one found on the path.
    std::wstring self(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, &self[0], static_cast<DWORD>(self.size()));
    // A result equal to the buffer size means that the name was cut off, so it is refused like a
    // failure.
    if (length == 0 || length >= self.size()) {
        why = "the tool does not know its own file name";
        return false;
    }
    self.resize(length);
    const std::wstring shipped = Directory(self) + Wide(libraryName);

    wchar_t temporary[MAX_PATH + 1];
    const DWORD got = GetTempPathW(MAX_PATH + 1, temporary);
    // A result above MAX_PATH is the size that would have been needed, and temporary then holds no
    // usable path.
    if (got == 0 || got > MAX_PATH) {
        why = "there is no temporary directory";
        return false;
    }
    std::wstring directory;
    for (unsigned attempt = 0; attempt < 100 && directory.empty(); ++attempt) {
        const std::wstring candidate = std::wstring(temporary) + L"zltlang-get-" +
                                       std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(attempt);
        // Creation fails for a name that exists, so the directory is always a new one. As in
        // WriteReplacing, only a name collision leads to another attempt.
        if (CreateDirectoryW(candidate.c_str(), nullptr))
            directory = candidate;
        else if (GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    if (directory.empty()) {
        why = "cannot make a temporary directory: " + Describe(GetLastError());
        return false;
    }
    // Set before the first copy, so that CloseLibraryCopy can remove the directory after each
    // failure below.
    copy.directory = Utf8(directory);
    // The library takes the settings file by ANSI name: the copy gets a
    // plain one, in a directory whose short name serves when the long one
    // does not convert.
    const std::wstring library = directory + L"\\" + Wide(libraryName);
    // The name is fixed whatever the user's file is called, so only the directory part can fail to
    // convert.
    const std::wstring settings = directory + L"\\ZLTlang.ini";
    if (!CopyTo(shipped, library, why) || !CopyTo(Wide(settingsPath), settings, why)) {
        CloseLibraryCopy(copy);
        return false;
    }
    if (!Narrow(settings, copy.settings)) {
        std::wstring shortName(32768, L'\0');
        // Short names exist only for existing files, so this has to follow the copying. Both a
        // failure (0) and a too small buffer (n not below the size) become an empty name, which is
        // refused below.
        const DWORD n = GetShortPathNameW(settings.c_str(), &shortName[0], static_cast<DWORD>(shortName.size()));
        shortName.resize(n < shortName.size() ? n : 0);
        if (shortName.empty() || !Narrow(shortName, copy.settings)) {
            why = Utf8(directory) + ": the ANSI code page cannot write this name, which the library needs";
            CloseLibraryCopy(copy);
            return false;
        }
    }
    HMODULE module = LoadLibraryW(library.c_str());
    if (!module) {
        // Saved at once, because building the message and closing the copy make further system
        // calls.
        const DWORD error = GetLastError();
        // The DLL of the other architecture: name the one that fits.
        if (error == ERROR_BAD_EXE_FORMAT)
            why = Utf8(shipped) + " is not built for " + (sizeof(void*) == 8 ? "x64" : "x86") +
                  ", as this zltlang.exe is: use the ZLTlang.dll installed with it";
        else
            why = Utf8(library) + ": " + Describe(error);
        CloseLibraryCopy(copy);
        return false;
    }
    copy.handle = module;
    // Its exports must be its own, not those of a module loaded before.
    HMODULE owner = nullptr;
    // GetProcAddress follows forwarded exports into other modules, so the address itself is looked
    // up to find its owner. UNCHANGED_REFCOUNT avoids an extra reference, which would keep the
    // copy loaded after FreeLibrary.
    FARPROC probe = GetProcAddress(module, "GetLanguageStringW");
    if (!probe ||
        !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(reinterpret_cast<void*>(probe)), &owner) ||
        owner != module) {
        why = "the copy of the library is not the one that answers";
        CloseLibraryCopy(copy);
        return false;
    }
    return true;
}

void* LibrarySymbol(const LibraryCopy& copy, const char* name) {
    return copy.handle ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(copy.handle), name)) : nullptr;
}

void CloseLibraryCopy(LibraryCopy& copy) {
    // Windows does not let the file of a loaded DLL be deleted, so the copy is unloaded before its
    // directory is emptied.
    if (copy.handle) FreeLibrary(static_cast<HMODULE>(copy.handle));
    copy.handle = nullptr;
    if (!copy.directory.empty()) {
        const std::wstring directory = Wide(copy.directory);
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((directory + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                // The entries "." and ".." carry the directory attribute and are passed over here.
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    DeleteFileW((directory + L"\\" + found.cFileName).c_str());
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        // RemoveDirectoryW takes only an empty directory, hence the deletions above.
        RemoveDirectoryW(directory.c_str());
    }
    copy.directory.clear();
}

}  // namespace toolplatform
