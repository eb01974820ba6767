// A text converted as far as it fits, over the backends' conversion of units.
#include "platform_text.h"
#include "support/utf.h"

namespace {

// A prefix of units units, moved back by one where it would end between the
// two units of a surrogate pair.
int WholeCharacters(const ZLTchar* text, int units) {
    return units > 0 && IsHighSurrogate(text[units - 1]) && IsLowSurrogate(text[units]) ? units - 1 : units;
}

}  // namespace

int ConvertFittingByUnits(int codePage, const ZLTchar* text, int units, char* buffer, int size) {
    const int room = size - 1;  // for the text without its terminator
    int written = units > 0 && room > 0 ? PlatformConvertUnitsToCodePage(codePage, text, units, buffer, room) : 0;
    if (written > 0 || units == 0 || room == 0) {
        buffer[written] = 0;
        return 1;
    }
    const int needed = PlatformConvertUnitsToCodePage(codePage, text, units, nullptr, 0);
    if (needed == 0 || needed <= room) {
        buffer[0] = 0;
        return 1;
    }
    // The prefix of fits units fits, that of fails units does not.
    int fits = 0;
    int fails = units;
    while (fails - fits > 1) {
        const int middle = fits + (fails - fits) / 2;
        const int whole = WholeCharacters(text, middle);
        const int measured = whole > 0 ? PlatformConvertUnitsToCodePage(codePage, text, whole, nullptr, 0) : 0;
        if (whole == 0 || (measured != 0 && measured <= room)) {
            fits = middle;
        } else {
            fails = middle;
        }
    }
    const int whole = WholeCharacters(text, fits);
    written = whole > 0 ? PlatformConvertUnitsToCodePage(codePage, text, whole, buffer, room) : 0;
    buffer[written] = 0;
    return 1;
}
