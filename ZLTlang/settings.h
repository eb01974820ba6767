// The settings file: its location and shared override, the language
// catalogue, and the default and active language.
#ifndef ZLTLANG_SETTINGS_H
#define ZLTLANG_SETTINGS_H

#include <stdint.h>

struct LanguageContext;

const unsigned kPathCapacity = 2048;   // every settings-file path buffer
const unsigned kValueCapacity = 256;   // every settings value, terminator included
extern const char kMissing[];          // "ERROR": the default of every read

// The settings file's path into out (kPathCapacity bytes); always terminated.
void ResolveSettingsPath(char* out);
// The library's directory, a separator and name into out (kPathCapacity
// bytes); an empty text when they do not fit. 0 when no temporary block.
int BuildModulePath(char* out, const char* name);

int LoadLanguageCatalogue(LanguageContext* context);
void DetectUnicodePlatform(LanguageContext* context);

int ReadDefaultLanguage(int32_t* languageIndexOut);
int WriteDefaultLanguage(int32_t languageIndex);

#endif
