// The shipped library loaded by file name, as a host application loads it,
// with its exports looked up by name.
#ifndef ZLTLANG_TESTS_SHIPPED_LIBRARY_H
#define ZLTLANG_TESTS_SHIPPED_LIBRARY_H

#include <cstdint>
#include <string>

#include "ZLTlang.h"
#include "support/export_table.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

// Every export is a member named as the export (ExportTable).
class ShippedLibrary : public ExportTable {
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
        complete_ = BindExports(*this, [this](const char* name) { return Find(name); });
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
    bool Complete() const { return complete_; }

private:
    void* Find(const char* name) const {
#ifdef _WIN32
        return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
#else
        return dlsym(handle_, name);
#endif
    }
    void* handle_ = nullptr;
    bool complete_ = false;
};

#endif
