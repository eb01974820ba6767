// Windows backend: each call forwards to the Windows API.
#include <windows.h>

#include <io.h>
#include <stdio.h>
#include <string.h>

#include "platform/platform.h"
#include "platform/backend.h"
#include "platform/system_calls.h"
#include "spare_block.h"
#include "platform/win32/device_name.h"
#include "support/ini.h"
#include "support/language_match.h"

// The library's own module; null in a program linked with the library's
// sources, where the program's own file stands for it.
static HMODULE g_module = nullptr;

// The mutex that serialises SharedSettings, opened at the first access.
static HANDLE g_sharedMutex = nullptr;

// The thread-local slot of the call state, allocated at the first use.
static LONG g_callSlot = static_cast<LONG>(TLS_OUT_OF_INDEXES);


extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) g_module = module;
    // Unloaded by FreeLibrary rather than at process end: the handle, the
    // slot and the spare block go too, so that a host that loads the library
    // again and again keeps none.
    if (reason == DLL_PROCESS_DETACH && !reserved) {
        if (g_sharedMutex) CloseHandle(g_sharedMutex);
        g_sharedMutex = nullptr;
        if (g_callSlot != static_cast<LONG>(TLS_OUT_OF_INDEXES)) TlsFree(static_cast<DWORD>(g_callSlot));
        g_callSlot = static_cast<LONG>(TLS_OUT_OF_INDEXES);
        FreeSpareBlock();
    }
    return TRUE;
}

// ---- Thread-local slots -------------------------------------------------
uint32_t PlatformSlotAllocate() { return TlsAlloc(); }
int PlatformSlotSet(uint32_t slot, void* value) { return TlsSetValue(slot, value) ? 1 : 0; }
void* PlatformSlotGet(uint32_t slot) { return TlsGetValue(slot); }
int PlatformSlotFree(uint32_t slot) { return TlsFree(slot) ? 1 : 0; }

// ---- Heaps ----------------------------------------------------------------
void* BackendLocalAllocate(size_t bytes) { return LocalAlloc(LPTR, bytes); }
void BackendLocalRelease(void* block) {
    if (block) LocalFree(block);
}
void* BackendGlobalAllocate(size_t bytes) { return GlobalAlloc(GPTR, bytes); }

// A large global block released, kept for the next large unfilled allocation
// it fits. Windows' heap takes blocks of this size from the system and gives
// them back on release, so without it every load of a large table reads into
// new pages, which the system zeroes and maps in one by one. A load allocates
// its block while the table it replaces still lives, so one block kept serves
// a context that switches back and forth. At most one is kept per process:
// the largest released since one was last handed out, whatever the order in
// which a load releases its blocks. It is freed when the library is unloaded.
void* g_spareBlock = nullptr;
const size_t kSpareMinBytes = 256 * 1024;

// Makes block the spare unless another has taken its place; frees it then.
static void KeepOrFree(void* block) {
    if (InterlockedCompareExchangePointer(&g_spareBlock, block, nullptr)) GlobalFree(block);
}
void* BackendGlobalAllocateUnfilled(size_t bytes) {
    if (bytes >= kSpareMinBytes) {
        if (void* spare = InterlockedExchangePointer(&g_spareBlock, nullptr)) {
            // No more than twice the bytes asked for, so that little is wasted.
            const size_t held = GlobalSize(spare);
            if (held >= bytes && held / 2 <= bytes) return spare;
            KeepOrFree(spare);
        }
    }
    return GlobalAlloc(GMEM_FIXED, bytes);
}
void BackendGlobalRelease(void* block) {
    if (!block) return;
    const size_t bytes = GlobalSize(block);
    if (bytes < kSpareMinBytes) {
        GlobalFree(block);
        return;
    }
    // The larger of the two stays.
    void* other = InterlockedExchangePointer(&g_spareBlock, nullptr);
    if (other && GlobalSize(other) > bytes) {
        void* smaller = block;
        block = other;
        other = smaller;
    }
    if (other) GlobalFree(other);
    KeepOrFree(block);
}
void FreeSpareBlock() {
    if (void* spare = InterlockedExchangePointer(&g_spareBlock, nullptr)) GlobalFree(spare);
}
void* BackendMovableAllocate(size_t bytes) { return GlobalAlloc(GHND, bytes); }
void BackendMovableRelease(void* handle) {
    if (handle) GlobalFree(handle);
}
void* PlatformMovableLock(void* handle) { return GlobalLock(handle); }
void PlatformMovableUnlock(void* handle) { GlobalUnlock(handle); }

// ---- Files ------------------------------------------------------------------
// A PlatformFile is the file's handle.
static PlatformFile* Wrap(HANDLE handle) { return reinterpret_cast<PlatformFile*>(handle); }
static HANDLE Handle(PlatformFile* file) { return reinterpret_cast<HANDLE>(file); }

// GetFileInformationByHandleEx where the system has it (Vista on): its
// standard information gives the size and the directory flag without the
// volume query of GetFileInformationByHandle, which Wine answers through its
// mount manager, a hundred times slower than the file call itself. Looked up
// at run time, so that the DLL still loads on systems without it.
typedef BOOL(WINAPI* FileInformationEx)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);
static FileInformationEx StandardInformationCall() {
    static void* s_call = nullptr;  // the function, or its own address for "none"
    void* known = InterlockedCompareExchangePointer(&s_call, nullptr, nullptr);
    if (!known) {
        HMODULE kernel = GetModuleHandleA("kernel32.dll");
        FARPROC found = kernel ? GetProcAddress(kernel, "GetFileInformationByHandleEx") : nullptr;
        known = found ? reinterpret_cast<void*>(found) : reinterpret_cast<void*>(&s_call);
        InterlockedExchangePointer(&s_call, known);
    }
    return known == &s_call ? nullptr : reinterpret_cast<FileInformationEx>(known);
}

// Only files on a disk are read: a pipe, a console or another device (NUL,
// COM1, \\.\pipe\...) is refused, so that no read waits for another party.
// *size receives the size of a disk file.
static int IsDiskFile(HANDLE handle, uint64_t* size) {
    if (GetFileType(handle) != FILE_TYPE_DISK) return 0;
    FileInformationEx standardInformation = StandardInformationCall();
    FILE_STANDARD_INFO standard;
    if (standardInformation && standardInformation(handle, FileStandardInfo, &standard, sizeof standard)) {
        if (standard.Directory || standard.EndOfFile.QuadPart < 0) return 0;
        *size = static_cast<uint64_t>(standard.EndOfFile.QuadPart);
        return 1;
    }
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(handle, &information) || (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return 0;
    *size = (static_cast<uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    return 1;
}
// Opening a pipe or device does not wait, reading it would.
static PlatformFile* KeepDiskFile(HANDLE handle, uint64_t* size) {
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    if (!IsDiskFile(handle, size)) {
        CloseHandle(handle);
        return nullptr;
    }
    return Wrap(handle);
}
// Shared as the C library's fopen shares a file it reads.
const DWORD kReadSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
PlatformFile* BackendFileOpenWide(const ZLTchar* name, uint64_t* size) {
    if (IsDeviceName(name)) return nullptr;
    return KeepDiskFile(
        CreateFileW(name, GENERIC_READ, kReadSharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr), size);
}
// CreateFileA refuses names of MAX_PATH bytes or more, so the name goes to
// CreateFileW in the form CreateFileA would give it (the system's ANSI code
// page), and to CreateFileA itself where the system lacks CreateFileW.
const int kAnsiNameUnits = 2048;
PlatformFile* BackendFileOpenAnsi(const char* name, uint64_t* size) {
    if (IsDeviceName(name)) return nullptr;
    wchar_t wide[kAnsiNameUnits];
    int units = MultiByteToWideChar(CP_ACP, 0, name, -1, wide, kAnsiNameUnits);
    HANDLE handle = units > 0 ? CreateFileW(wide, GENERIC_READ, kReadSharing, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr)
                              : INVALID_HANDLE_VALUE;
    if (handle == INVALID_HANDLE_VALUE && (units <= 0 || GetLastError() == ERROR_CALL_NOT_IMPLEMENTED))
        handle = CreateFileA(name, GENERIC_READ, kReadSharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return KeepDiskFile(handle, size);
}
// 0 when file names something other than a file on a disk; a name that does
// not open is left to the profile functions.
static int MayBeProfileFile(const char* file) {
    if (!file) return 1;
    if (IsDeviceName(file)) return 0;
    HANDLE handle = CreateFileA(file, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return 1;
    uint64_t size;
    int disk = IsDiskFile(handle, &size);
    CloseHandle(handle);
    return disk;
}
static int IsPathSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }
// Only relative names change: a name with a directory part gets the working
// directory in front, a drive without a directory or a root without a drive
// the full path the system gives it. Judged by characters, as the profile
// functions judge it: a trail byte of a double-byte character may be 0x5C.
int PlatformProfilePathForAll(const char* file, char* out, unsigned capacity) {
    const size_t length = strlen(file);
    wchar_t wide[kAnsiNameUnits];
    const int units = length ? MultiByteToWideChar(CP_ACP, 0, file, -1, wide, kAnsiNameUnits) : 0;
    const int drive = units > 2 && wide[1] == L':';
    const int keep = units <= 0 || !wcspbrk(wide, L"\\/:") || (drive && IsPathSeparator(wide[2])) ||
                     (IsPathSeparator(wide[0]) && IsPathSeparator(wide[1]));
    if (keep) {
        if (length >= capacity) return 0;
        memcpy(out, file, length + 1);
        return 1;
    }
    wchar_t full[kAnsiNameUnits];
    DWORD made = 0;
    if (drive || IsPathSeparator(wide[0])) {
        made = GetFullPathNameW(wide, kAnsiNameUnits, full, nullptr);
    } else {
        DWORD directory = GetCurrentDirectoryW(kAnsiNameUnits, full);
        if (directory > 0 && directory + 1 + wcslen(wide) < kAnsiNameUnits) {
            if (!IsPathSeparator(full[directory - 1])) full[directory++] = L'\\';
            wcscpy(full + directory, wide);
            made = directory + DWORD(wcslen(wide));
        }
    }
    if (made == 0 || made >= kAnsiNameUnits) return 0;
    BOOL lossy = FALSE;
    int bytes = WideCharToMultiByte(CP_ACP, 0, full, -1, out, int(capacity), nullptr, &lossy);
    if (bytes == 0 && GetLastError() == ERROR_INVALID_PARAMETER)  // UTF-8 as the ANSI code page: nothing is lost
        bytes = WideCharToMultiByte(CP_ACP, 0, full, -1, out, int(capacity), nullptr, nullptr);
    return bytes > 0 && !lossy;
}
// The handle is the caller's alone, so its file pointer is set and the read
// is a plain one: under Wine a ReadFile at an OVERLAPPED offset costs ten
// times as much.
size_t BackendFileReadAt(PlatformFile* file, uint64_t offset, void* into, size_t bytes) {
    LONG high = static_cast<LONG>(offset >> 32);
    SetLastError(NO_ERROR);
    if (SetFilePointer(Handle(file), static_cast<LONG>(static_cast<DWORD>(offset)), &high, FILE_BEGIN) ==
            INVALID_SET_FILE_POINTER &&
        GetLastError() != NO_ERROR)
        return 0;
    size_t done = 0;
    while (done < bytes) {
        const size_t rest = bytes - done;
        DWORD got = 0;
        if (!ReadFile(Handle(file), static_cast<char*>(into) + done,
                      rest > 0x40000000u ? 0x40000000u : static_cast<DWORD>(rest), &got, nullptr) ||
            got == 0)
            break;
        done += got;
    }
    return done;
}

// A read is two calls (SetFilePointer, ReadFile), each far dearer under Wine
// than a system call: there fewer, larger reads load faster than steps that
// stay in the caches.
uint32_t PlatformFileReadStep() { return 1024 * 1024; }

void PlatformFileClose(PlatformFile* file) { CloseHandle(Handle(file)); }

// The stamp from GetFileInformationByHandleEx where the system has it: the
// volume and the 128-bit file id (FileIdInfo, Windows 8 on), the size, and
// the last-write and change times. Elsewhere GetFileInformationByHandle's
// volume, file index, size and last-write time, which Wine answers through
// its mount manager at a cost of hundreds of microseconds, more than a
// small load's other calls together.
struct FileIdentity {
    ULONGLONG volume;
    BYTE id[16];
};
const FILE_INFO_BY_HANDLE_CLASS kFileIdInfo = static_cast<FILE_INFO_BY_HANDLE_CLASS>(18);
int BackendFileStampOf(PlatformFile* file, PlatformFileStamp* stamp) {
    auto time = [](const FILETIME& t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    FileInformationEx informationEx = StandardInformationCall();
    FileIdentity identity;
    FILE_BASIC_INFO basic;
    FILE_STANDARD_INFO standard;
    if (informationEx && informationEx(Handle(file), kFileIdInfo, &identity, sizeof identity) &&
        informationEx(Handle(file), FileBasicInfo, &basic, sizeof basic) &&
        informationEx(Handle(file), FileStandardInfo, &standard, sizeof standard)) {
        uint64_t low, high;
        memcpy(&low, identity.id, sizeof low);
        memcpy(&high, identity.id + 8, sizeof high);
        stamp->volume = identity.volume;
        stamp->fileId = low;
        stamp->fileIdHigh = high;
        stamp->size = static_cast<uint64_t>(standard.EndOfFile.QuadPart);
        stamp->modified = static_cast<uint64_t>(basic.LastWriteTime.QuadPart);
        stamp->changed = static_cast<uint64_t>(basic.ChangeTime.QuadPart);
    } else {
        BY_HANDLE_FILE_INFORMATION information;
        if (!GetFileInformationByHandle(Handle(file), &information)) return 0;
        stamp->volume = information.dwVolumeSerialNumber;
        stamp->fileId = (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
        stamp->fileIdHigh = 0;
        stamp->size = (static_cast<uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
        stamp->modified = time(information.ftLastWriteTime);
        stamp->changed = 0;
        if (informationEx && informationEx(Handle(file), FileBasicInfo, &basic, sizeof basic)) {
            stamp->modified = static_cast<uint64_t>(basic.LastWriteTime.QuadPart);
            stamp->changed = static_cast<uint64_t>(basic.ChangeTime.QuadPart);
        }
    }
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const uint64_t latest = stamp->modified > stamp->changed ? stamp->modified : stamp->changed;
    stamp->settled = time(now) >= latest + static_cast<uint64_t>(kFileSettleSeconds) * 10000000u ? 1 : 0;
    return 1;
}

// ---- The process's lock -------------------------------------------------------
// A spin lock that yields: it is held for a few steps, and needs no set-up
// (a critical section would need one, and a slim lock Vista).
static volatile LONG g_processLock = 0;
void PlatformProcessLock() {
    for (unsigned tries = 0; InterlockedCompareExchange(&g_processLock, 1, 0) != 0; ++tries) Sleep(tries < 16 ? 0 : 1);
}
void PlatformProcessUnlock() { InterlockedExchange(&g_processLock, 0); }

// ---- Private-profile files ------------------------------------------------
// Windows rewrites a profile file in place, and a process that reads it half
// written keeps that half and writes it back with its own change: the rest of
// the file is lost. So every settings-file access of the library, in every
// process, holds the mutex of the shared settings.
unsigned PlatformProfileRead(const char* section, const char* key, const char* fallback, char* out, unsigned capacity,
                             const char* file) {
    if (!out || capacity == 0) return 0;
    // As for a missing file: the fallback, as the profile functions give it.
    if (!MayBeProfileFile(file)) return IniReadValue(nullptr, 0, section, key, fallback, out, capacity);
    PlatformSharedSettingsLock();
    unsigned length = GetPrivateProfileStringA(section, key, fallback, out, capacity, file);
    PlatformSharedSettingsUnlock();
    return length;
}
// The names as the A call passes them on: converted from the system's code page.
namespace {
struct WideArgument {
    wchar_t units[2048];
    const wchar_t* text;  // null for a null argument or one that does not convert
};
void Widen(const char* text, WideArgument* out) {
    out->text = text && MultiByteToWideChar(CP_ACP, 0, text, -1, out->units, 2048) > 0 ? out->units : nullptr;
}
}  // namespace
unsigned PlatformProfileReadWide(const char* section, const char* key, const char* fallback, ZLTchar* out,
                                 unsigned capacity, const char* file) {
    if (!out || capacity == 0) return 0;
    WideArgument names[4];
    Widen(section, &names[0]);
    Widen(key, &names[1]);
    Widen(fallback, &names[2]);
    Widen(file, &names[3]);
    unsigned length = 0;
    if (MayBeProfileFile(file) && (!section || names[0].text) && (!key || names[1].text) && (!file || names[3].text)) {
        PlatformSharedSettingsLock();
        length = GetPrivateProfileStringW(names[0].text, names[1].text, names[2].text, out, capacity, names[3].text);
        PlatformSharedSettingsUnlock();
    } else {
        // As for a missing file: the fallback.
        const wchar_t* text = names[2].text ? names[2].text : L"";
        while (length + 1 < capacity && text[length]) {
            out[length] = text[length];
            ++length;
        }
        out[length] = 0;
    }
    return length;
}
// A name without a directory is the Windows directory's, as for the profile calls.
int PlatformProfileFileState(const char* file) {
    if (!file) return kProfileFileMissing;
    if (!MayBeProfileFile(file)) return kProfileFileUnreadable;
    char path[MAX_PATH + 2048];
    if (!strchr(file, '\\') && !strchr(file, '/')) {
        const UINT length = GetWindowsDirectoryA(path, MAX_PATH);
        if (length == 0 || length >= MAX_PATH) return kProfileFileUnreadable;
        if (_snprintf(path + length, sizeof path - length, "\\%s", file) < 0) return kProfileFileUnreadable;
        path[sizeof path - 1] = 0;
        file = path;
    }
    HANDLE handle = CreateFileA(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME
                   ? kProfileFileMissing
                   : kProfileFileUnreadable;
    }
    CloseHandle(handle);
    return kProfileFileReadable;
}
int PlatformProfileWrite(const char* section, const char* key, const char* value, const char* file) {
    if (!MayBeProfileFile(file)) return 0;
    PlatformSharedSettingsLock();
    BOOL written = WritePrivateProfileStringA(section, key, value, file);
    PlatformSharedSettingsUnlock();
    return written ? 1 : 0;
}

// Windows keeps the profile file it read last cached itself.
void PlatformProfileSessionBegin() {}
void PlatformProfileSessionEnd() {}

// ---- Module -------------------------------------------------------------------
const char kDirectorySeparator = '\\';
unsigned PlatformModuleFileName(char* out, unsigned capacity) { return GetModuleFileNameA(g_module, out, capacity); }

// ---- The user's languages --------------------------------------------------------
// GetUserPreferredUILanguages (Vista on) is looked up at run time, so that the
// DLL still loads on systems without it.
typedef BOOL(WINAPI* PreferredUILanguages)(DWORD, PULONG, PZZWSTR, PULONG);
const DWORD kLanguagesById = 0x4;  // MUI_LANGUAGE_ID: hexadecimal IDs
int PlatformUserLanguages(uint16_t* ids, int capacity) {
    if (capacity <= 0) return 0;
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    FARPROC found = kernel ? GetProcAddress(kernel, "GetUserPreferredUILanguages") : nullptr;
    WCHAR list[kMaxUserLanguages * 5 + 2];
    ULONG count = 0;
    ULONG size = sizeof list / sizeof list[0];
    int stored = 0;
    if (found && reinterpret_cast<PreferredUILanguages>(reinterpret_cast<void*>(found))(kLanguagesById, &count, list,
                                                                                         &size)) {
        // "0409\0" "0407\0" ... "\0"
        for (const WCHAR* at = list; at < list + size && *at && stored < capacity; at += lstrlenW(at) + 1) {
            unsigned id = 0;
            int digits = 0;
            for (const WCHAR* c = at; *c; ++c, ++digits) {
                const int v = *c >= '0' && *c <= '9' ? *c - '0' : *c >= 'a' && *c <= 'f' ? *c - 'a' + 10
                              : *c >= 'A' && *c <= 'F' ? *c - 'A' + 10 : -1;
                if (v < 0) {
                    digits = 0;
                    break;
                }
                id = id * 16 + static_cast<unsigned>(v);
            }
            if (digits > 0 && digits <= 4 && id) ids[stored++] = static_cast<uint16_t>(id);
        }
    }
    if (stored == 0) {
        const LANGID id = GetUserDefaultUILanguage();
        if (id) ids[stored++] = id;
    }
    return stored;
}

// ---- Version --------------------------------------------------------------------
int PlatformVersion(uint32_t* platformId, uint32_t* majorVersion) {
    OSVERSIONINFOA info;
    ZeroMemory(&info, sizeof info);
    info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExA(&info)) return 0;
#pragma GCC diagnostic pop
    *platformId = info.dwPlatformId;
    *majorVersion = info.dwMajorVersion;
    return 1;
}

// ---- Diagnostics --------------------------------------------------------------
void PlatformShowMessage(const char* text, const char* caption) { MessageBoxA(nullptr, text, caption, MB_OK); }

// ---- Shared memory ----------------------------------------------------------
// The loader maps one copy of this section into every process that loads the
// DLL. It must be initialised to land in a data section.
__attribute__((section("Shared"), shared)) static SharedSettings g_shared = {0, {0}};

SharedSettings* PlatformSharedSettings() { return &g_shared; }

// No table of its own: Windows writes its settings files itself.
int BackendReplaceCall(const char*, SystemCallPointer) { return 0; }
SystemCallPointer BackendSystemCall(const char*) { return nullptr; }

// ---- Call state ------------------------------------------------------------
// Without a slot every access waits its full bound.
static DWORD CallSlot() {
    LONG slot = InterlockedCompareExchange(&g_callSlot, 0, 0);
    if (slot != static_cast<LONG>(TLS_OUT_OF_INDEXES)) return static_cast<DWORD>(slot);
    DWORD made = TlsAlloc();
    if (made == TLS_OUT_OF_INDEXES) return made;
    slot = InterlockedCompareExchange(&g_callSlot, static_cast<LONG>(made), static_cast<LONG>(TLS_OUT_OF_INDEXES));
    if (slot == static_cast<LONG>(TLS_OUT_OF_INDEXES)) return made;
    TlsFree(made);
    return static_cast<DWORD>(slot);
}
unsigned BackendCallState() {
    DWORD slot = CallSlot();
    return slot == TLS_OUT_OF_INDEXES ? 0 : static_cast<unsigned>(reinterpret_cast<UINT_PTR>(TlsGetValue(slot)));
}
void BackendSetCallState(unsigned state) {
    DWORD slot = CallSlot();
    if (slot != TLS_OUT_OF_INDEXES) TlsSetValue(slot, reinterpret_cast<void*>(static_cast<UINT_PTR>(state)));
}

static HANDLE SharedSettingsMutex() {
    HANDLE current = static_cast<HANDLE>(InterlockedCompareExchangePointer(&g_sharedMutex, nullptr, nullptr));
    if (current) return current;
    // The section is shared by processes of every session, so the mutex is
    // global too; where that namespace is closed, the session's own one.
    HANDLE created = CreateMutexA(nullptr, FALSE, "Global\\ZLTlang.SharedSettings");
    if (!created) created = CreateMutexA(nullptr, FALSE, "Local\\ZLTlang.SharedSettings");
    if (!created) return nullptr;
    current = static_cast<HANDLE>(InterlockedCompareExchangePointer(&g_sharedMutex, created, nullptr));
    if (current) {
        CloseHandle(created);
        return current;
    }
    return created;
}
// Anyone can create the global mutex first and keep it, or a holder hangs:
// the wait is bounded (shared_wait.cpp).
void PlatformSharedSettingsLock() {
    HANDLE mutex = SharedSettingsMutex();
    if (!mutex) return;
    unsigned bound = SharedLockWaitBound();
    DWORD result = WaitForSingleObject(mutex, bound);
    SharedLockWaitEnded(bound, result == WAIT_OBJECT_0 || result == WAIT_ABANDONED);
}
// Without the lock ReleaseMutex fails and changes nothing: no access of the
// library holds the mutex around another one.
void PlatformSharedSettingsUnlock() {
    HANDLE mutex = SharedSettingsMutex();
    if (mutex) ReleaseMutex(mutex);
}
