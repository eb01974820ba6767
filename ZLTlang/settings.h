// The settings file: its location, its shared override, reading its values,
// and the default language stored in it.
#ifndef ZLTLANG_SETTINGS_H
#define ZLTLANG_SETTINGS_H

#include <stdint.h>

#include "support/settings_format.h"

const unsigned kPathCapacity = 2048;  // every settings-file path buffer

// The settings file's path into out (kPathCapacity bytes); always terminated.
void ResolveSettingsPath(char* out);
// The library's directory, a separator and name into out (kPathCapacity
// bytes); an empty text when they do not fit. 0 when no temporary block.
int BuildModulePath(char* out, const char* name);

// Reads key of section of the file at path into value (kValueCapacity
// bytes); 0 when it is missing (or reads as kMissing).
int ReadSettingsValue(const char* path, const char* section, const char* key, char* value);

// The "DefaultLanguage" of the settings file at path into *languageIndexOut;
// 0 when it is missing.
int ReadDefaultLanguageFrom(const char* path, int32_t* languageIndexOut);
// The same from the settings file in force (inline: the library reads it
// only as part of a catalogue load).
inline int ReadDefaultLanguage(int32_t* languageIndexOut) {
    char path[kPathCapacity];
    ResolveSettingsPath(path);
    return ReadDefaultLanguageFrom(path, languageIndexOut);
}
int WriteDefaultLanguage(int32_t languageIndex);

// Writes the override in one step for every reader: the flag is cleared
// first, path (when given; kOverridePathSize bytes at most) copied, then the
// flag set to overrideSet.
void WriteSettingsOverride(const char* path, int32_t overrideSet);

#endif
