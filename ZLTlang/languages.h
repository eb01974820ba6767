// A context's language catalogue, loaded from the settings file, and its
// active language.
#ifndef ZLTLANG_LANGUAGES_H
#define ZLTLANG_LANGUAGES_H

struct LanguageContext;

// Loads the languages of the settings file in force into context, replacing
// what it held; a failed load leaves it cleared. 1 or 0. The path is resolved
// once: every key of one load comes from the same file.
int LoadLanguageCatalogue(LanguageContext* context);
// The same from the settings file at path (kPathCapacity bytes at most).
int LoadLanguageCatalogueFrom(LanguageContext* context, const char* path);

#endif
