// The outcomes of a context's loads, for GetLoadReason.
#ifndef ZLTLANG_REASONS_H
#define ZLTLANG_REASONS_H

#include <stdint.h>

struct LanguageContext;

// Records how a catalogue load from path ended: ZLTLANG_LOAD_OK,
// ZLTLANG_LOAD_NO_LANGUAGES, ZLTLANG_LOAD_OUT_OF_MEMORY, or
// ZLTLANG_LOAD_KEY_MISSING with the key (which a missing, unreadable or
// foreign file turns into its own reason). Forgets the table's outcome.
void NoteCatalogueLoad(LanguageContext* context, int32_t reason, const char* path, const char* section,
                       const char* key);
// Records how a table load ended (loaded 1 or 0), finding why it failed;
// returns loaded.
int NoteTableLoad(LanguageContext* context, int loaded);

#endif
