// Windows backend, text: the conversions the library and the tool share,
// forwarded to Windows.
#include <windows.h>

#include "platform_text.h"
#include "support/codepage_list.h"

// Code pages that the Linux build does not know are refused here too.
int PlatformConvertToCodePage(int codePage, const ZLTchar* text, char* into, int capacity) {
    if (!IsSupportedCodePage(codePage)) return 0;
    return WideCharToMultiByte(static_cast<UINT>(codePage), 0, text, -1, into, capacity, nullptr, nullptr);
}
int PlatformConvertUnitsToCodePage(int codePage, const ZLTchar* text, int units, char* into, int capacity) {
    if (!IsSupportedCodePage(codePage) || units <= 0) return 0;
    return WideCharToMultiByte(static_cast<UINT>(codePage), 0, text, units, into, capacity, nullptr, nullptr);
}

int PlatformIsLeadByte(unsigned char byte) { return IsDBCSLeadByte(byte) ? 1 : 0; }
