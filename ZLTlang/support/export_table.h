// The library's exports as a table of function pointers, one member per
// export named as the export, for code that loads a copy of the library and
// binds its exports by name (the tool, the tests). The members come from the
// export list, so a new export needs no change here.
#ifndef ZLTLANG_SUPPORT_EXPORT_TABLE_H
#define ZLTLANG_SUPPORT_EXPORT_TABLE_H

#include "ZLTlang.h"
#include "ZLTlang_exports.h"

struct ExportTable {
#define ZLT_EXPORT_MEMBER(ordinal, name, bytes) decltype(&::name) name = nullptr;
    ZLTLANG_EXPORTS(ZLT_EXPORT_MEMBER)
#undef ZLT_EXPORT_MEMBER
};

// Binds every member with find(name), which returns the export's address or
// null. true when every export was found.
template <typename Find>
bool BindExports(ExportTable& table, Find find) {
    bool all = true;
#define ZLT_EXPORT_BIND(ordinal, name, bytes)                                                    \
    table.name = reinterpret_cast<decltype(&::name)>(reinterpret_cast<void (*)()>(find(#name))); \
    all = all && table.name != nullptr;
    ZLTLANG_EXPORTS(ZLT_EXPORT_BIND)
#undef ZLT_EXPORT_BIND
    return all;
}

// The bytes that a stdcall callee pops: each argument takes a multiple of 4.
template <typename Result, typename... Arguments>
constexpr int ExportArgumentBytes(Result(ZLTAPI*)(Arguments...)) {
    return (0 + ... + static_cast<int>((sizeof(Arguments) + 3) / 4 * 4));
}

// The header's declarations against the list's argument bytes, on the 32-bit
// target where they are the decoration.
#define ZLT_EXPORT_BYTES(ordinal, name, bytes)                                 \
    static_assert(sizeof(void*) != 4 || ExportArgumentBytes(&::name) == bytes, \
                  #name ": argument bytes differ from the export list");
ZLTLANG_EXPORTS(ZLT_EXPORT_BYTES)
#undef ZLT_EXPORT_BYTES

#endif
