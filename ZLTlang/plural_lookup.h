// Texts chosen by a count: the form f of a plural message with base id N is
// the text of id N + f, f coming from the active language's plural rule.
#ifndef ZLTLANG_PLURAL_LOOKUP_H
#define ZLTLANG_PLURAL_LOOKUP_H

#include <stdint.h>

#include "ZLTlang.h"

struct LanguageContext;


// The id of the form of count of the message at stringId: stringId plus the
// form the active language's rule gives (the default rule when no language
// is active). 0 when that id passes 0xFFFF.
int PluralFormId(const LanguageContext* context, uint32_t stringId, uint32_t count, uint32_t* idOut);

#endif
