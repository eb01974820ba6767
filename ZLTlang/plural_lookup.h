// Texts chosen by a count: the form f of a plural message with base id N is
// the text of id N + f, f coming from the active language's plural rule.
#ifndef ZLTLANG_PLURAL_LOOKUP_H
#define ZLTLANG_PLURAL_LOOKUP_H

#include <stdint.h>

#include "ZLTlang.h"

struct LanguageContext;

extern "C" {
// 1 when the form of count of the message at stringId exists (at most
// capacity units written, terminator included), else 0.
ZLTLANG_EXPORT int ZLTAPI GetLanguagePluralStringW(uint32_t index, uint32_t stringId, uint32_t count,
                                                   ZLTchar* buffer, int32_t capacity);
// As GetLanguageStringA, for the form of count of the message at stringId.
ZLTLANG_EXPORT int ZLTAPI GetLanguagePluralStringA(uint32_t index, uint32_t stringId, uint32_t count, char* buffer,
                                                   int32_t bufferSize);
}

// The id of the form of count of the message at stringId: stringId plus the
// form the active language's rule gives (the default rule when no language
// is active). 0 when that id passes 0xFFFF.
int PluralFormId(const LanguageContext* context, uint32_t stringId, uint32_t count, uint32_t* idOut);

#endif
