// The shipped library loaded by file name, as a host application loads it,
// with its exports looked up by name.
#ifndef ZLTLANG_TESTS_SHIPPED_LIBRARY_H
#define ZLTLANG_TESTS_SHIPPED_LIBRARY_H

#include <cstdint>
#include <string>

#include "ZLTlang.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

class ShippedLibrary {
public:
    // path as the platform takes it (Z:\... under Wine); paths longer than the
    // classic Windows limit are loaded through their \\?\ form.
    explicit ShippedLibrary(const std::string& path) {
#ifdef _WIN32
        std::wstring wide(path.begin(), path.end());
        if (wide.size() >= MAX_PATH) wide = L"\\\\?\\" + wide;
        handle_ = LoadLibraryW(wide.c_str());
#else
        handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
        if (!handle_) return;
        Find(Initialize, "InitializeZLTlagTls");
        Find(UnInitialize, "UnInitializeZLTlagTls");
        Find(SetIniFile, "SetInitZLTlagIniFile");
        Find(ShowIniFile, "ShowZLTlagIniFile");
        Find(SetActive, "SetActiveLanguage");
        Find(GetActive, "GetActiveLanguage");
        Find(SetMlg, "SetMLGFile");
        Find(GetStringW, "GetLanguageStringW");
        Find(GetStringA, "GetLanguageStringA");
    }
    ~ShippedLibrary() {
        if (!handle_) return;
#ifdef _WIN32
        FreeLibrary(static_cast<HMODULE>(handle_));
#else
        dlclose(handle_);
#endif
    }
    ShippedLibrary(const ShippedLibrary&) = delete;
    ShippedLibrary& operator=(const ShippedLibrary&) = delete;

    // Loaded, and every export found.
    bool Complete() const {
        return handle_ && Initialize && UnInitialize && SetIniFile && ShowIniFile && SetActive && GetActive && SetMlg &&
               GetStringW && GetStringA;
    }

    uint32_t(ZLTAPI* Initialize)(void) = nullptr;
    void(ZLTAPI* UnInitialize)(uint32_t) = nullptr;
    int(ZLTAPI* SetIniFile)(uint32_t, const char*) = nullptr;
    int(ZLTAPI* ShowIniFile)(void) = nullptr;
    int(ZLTAPI* SetActive)(uint32_t, uint32_t) = nullptr;
    int(ZLTAPI* GetActive)(uint32_t, uint32_t*) = nullptr;
    int(ZLTAPI* SetMlg)(uint32_t, const ZLTchar*) = nullptr;
    int(ZLTAPI* GetStringW)(uint32_t, uint32_t, ZLTchar*, int) = nullptr;
    int(ZLTAPI* GetStringA)(uint32_t, uint32_t, char*, int) = nullptr;

private:
    template <typename Function>
    void Find(Function& function, const char* name) {
#ifdef _WIN32
        void* address = reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
#else
        void* address = dlsym(handle_, name);
#endif
        function = reinterpret_cast<Function>(address);
    }
    void* handle_ = nullptr;
};

#endif
