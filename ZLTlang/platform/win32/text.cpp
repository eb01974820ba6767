// Windows backend, text: the conversions the library and the tool share,
// forwarded to Windows.
#include <windows.h>

#include "platform/platform_text.h"
#include "support/codepage_list.h"
#include "support/utf.h"

// Code pages that the Linux build does not know are refused here too.
int PlatformConvertToCodePage(int codePage, const ZLTchar* text, char* into, int capacity) {
    if (!IsSupportedCodePage(codePage)) return 0;
    return WideCharToMultiByte(static_cast<UINT>(codePage), 0, text, -1, into, capacity, nullptr, nullptr);
}
int PlatformConvertUnitsToCodePage(int codePage, const ZLTchar* text, int units, char* into, int capacity) {
    if (!IsSupportedCodePage(codePage) || units <= 0) return 0;
    return WideCharToMultiByte(static_cast<UINT>(codePage), 0, text, units, into, capacity, nullptr, nullptr);
}

int PlatformConvertFitting(int codePage, const ZLTchar* text, int units, char* buffer, int size) {
    return ConvertFittingByUnits(codePage, text, units, buffer, size);
}

int PlatformIsLeadByte(unsigned char byte) { return IsDBCSLeadByte(byte) ? 1 : 0; }

int PlatformAnsiCharacterBytes(const char* text) {
    if (GetACP() == CP_UTF8) return Utf8CharacterBytes(text);
    return IsDBCSLeadByte(static_cast<BYTE>(text[0])) && text[1] ? 2 : 1;
}

int PlatformConvertFromSystemCodePage(const char* text, ZLTchar* into, int capacity) {
    return MultiByteToWideChar(CP_ACP, 0, text, -1, into, capacity);
}
