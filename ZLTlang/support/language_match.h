// The user's preferred languages against a catalogue's: which of the
// catalogue's languages fits best, and the locale names of gettext's
// environment as Windows language IDs. No system calls: built for every
// platform.
#ifndef ZLTLANG_SUPPORT_LANGUAGE_MATCH_H
#define ZLTLANG_SUPPORT_LANGUAGE_MATCH_H

#include <stddef.h>
#include <stdint.h>

// The most preferred languages a user list holds.
const int kMaxUserLanguages = 32;

// The index of the catalogue language (count of them) that best fits
// the user's languages (user, in order of preference): for each user
// language in turn, the first catalogue language with exactly its ID, else
// the first of the same language in the same script (pt-BR takes pt-PT;
// zh-TW never takes zh-CN, Serbian in Latin letters never Serbian in
// Cyrillic, Croatian never Serbian). -1 when none fits.
// The catalogue's IDs are read from ids, each stride bytes after the one
// before (the ID field of an array of records).
int32_t MatchLanguage(const uint16_t* user, int userCount, const uint32_t* ids, int32_t count, size_t stride);

// 1 when the two language IDs name the same language in the same script.
int SameLanguage(uint32_t a, uint32_t b);

// The Windows language ID of a POSIX locale name ("pt_BR.UTF-8",
// "sr_RS@latin", "de", "zh_Hant_TW"), or 0 when it names no language known
// here ("C", "POSIX", an empty name).
uint16_t LanguageIdOfLocale(const char* name, size_t length);

// The user's languages as gettext reads them from the environment:
// the locale of messages is the first of LC_ALL, LC_MESSAGES and LANG that
// is set and not empty; when it is "C" or "POSIX" (or none is set) no
// language is named, else LANGUAGE's colon-separated list, when set and not
// empty, names the languages, and otherwise that locale. Each name becomes a
// language ID;
// names that give none are skipped, and an ID is listed once. variables
// are the values of LANGUAGE, LC_ALL, LC_MESSAGES and LANG (null when
// unset). Returns how many IDs went into ids (at most capacity).
int UserLanguagesOfEnvironment(const char* const variables[4], uint16_t* ids, int capacity);

#endif
