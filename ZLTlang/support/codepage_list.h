// The code pages the library converts to, on every platform. Windows knows
// more; the others are refused on Windows too, so that a catalogue gives the
// same texts on both systems.
#ifndef ZLTLANG_CODEPAGE_LIST_H
#define ZLTLANG_CODEPAGE_LIST_H

struct CodePageInfo {
    int codePage;
    const char* iconvName;  // glibc's name for it (the Linux converter's source)
    int doubleByte;         // 1: lead and trail bytes (932, 936, 949, 950)
};

inline constexpr CodePageInfo kCodePageList[] = {
    {437, "IBM437", 0},        {737, "CP737", 0},         {775, "IBM775", 0},       {850, "IBM850", 0},
    {852, "IBM852", 0},        {855, "IBM855", 0},        {857, "IBM857", 0},       {860, "IBM860", 0},
    {861, "IBM861", 0},        {862, "IBM862", 0},        {863, "IBM863", 0},       {865, "IBM865", 0},
    {866, "IBM866", 0},        {869, "IBM869", 0},        {874, "CP874", 0},        {932, "CP932", 1},
    {936, "CP936", 1},         {949, "CP949", 1},         {950, "CP950", 1},        {1250, "CP1250", 0},
    {1251, "CP1251", 0},       {1252, "CP1252", 0},       {1253, "CP1253", 0},      {1254, "CP1254", 0},
    {1255, "CP1255", 0},       {1256, "CP1256", 0},       {1257, "CP1257", 0},      {1258, "CP1258", 0},
    {20127, "ASCII", 0},       {20866, "KOI8-R", 0},      {21866, "KOI8-U", 0},     {28591, "ISO-8859-1", 0},
    {28592, "ISO-8859-2", 0},  {28593, "ISO-8859-3", 0},  {28594, "ISO-8859-4", 0}, {28595, "ISO-8859-5", 0},
    {28596, "ISO-8859-6", 0},  {28597, "ISO-8859-7", 0},  {28598, "ISO-8859-8", 0}, {28599, "ISO-8859-9", 0},
    {28603, "ISO-8859-13", 0}, {28605, "ISO-8859-15", 0},
};
constexpr int kCodePageCount = sizeof(kCodePageList) / sizeof(kCodePageList[0]);

const int kUtf8CodePage = 65001;
const int kAnsiCodePage = 0;        // CP_ACP
const int kOemCodePage = 1;         // CP_OEMCP; Linux has no separate OEM code page
const int kThreadAnsiCodePage = 3;  // CP_THREAD_ACP

// The position of codePage in kCodePageList, -1 when it is not there.
inline int FindCodePage(int codePage) {
    for (int i = 0; i < kCodePageCount; ++i) {
        if (kCodePageList[i].codePage == codePage) return i;
    }
    return -1;
}

// 1 for a code page of the list, UTF-8 and the system's code pages (0, 1, 3).
inline int IsSupportedCodePage(int codePage) {
    return codePage == kAnsiCodePage || codePage == kOemCodePage || codePage == kThreadAnsiCodePage ||
           codePage == kUtf8CodePage || FindCodePage(codePage) >= 0;
}

#endif
