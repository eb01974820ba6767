/* ZLTlang: per-thread user-interface texts from one MLG catalogue.
 *
 * A thread creates a language context with InitializeZLTlagTls and passes the
 * returned TLS index to every other per-thread call. Calls that report an
 * outcome return 1 for success and 0 for failure.
 */
#ifndef ZLTLANG_H
#define ZLTLANG_H

#include <stdint.h>

#include "ZLTlang_version.h" /* ZLTLANG_VERSION_MAJOR, _MINOR, _PATCH and _STRING */

#if defined(_WIN32)
#include <stddef.h> /* wchar_t, in C */
#define ZLTAPI __stdcall
#if defined(ZLTLANG_BUILD) || defined(ZLTLANG_STATIC)
#define ZLTLANG_EXPORT
#else
#define ZLTLANG_EXPORT __declspec(dllimport)
#endif
typedef wchar_t ZLTchar; /* one UTF-16 code unit */
#define ZLTLANG_TEXT(literal) L##literal /* a ZLTchar string literal */
#else
#include <uchar.h>
#define ZLTAPI
#if defined(ZLTLANG_BUILD)
#define ZLTLANG_EXPORT __attribute__((visibility("default")))
#else
#define ZLTLANG_EXPORT
#endif
typedef char16_t ZLTchar; /* one UTF-16 code unit */
#define ZLTLANG_TEXT(literal) u##literal /* a ZLTchar string literal */
#endif

/* Returned by InitializeZLTlagTls when no context could be created. */
#define ZLTLANG_NO_INDEX 0xFFFFFFFFu

#ifdef __cplusplus
extern "C" {
#endif

/* 1 when a context exists for index (the active language's ID is stored when there is one), else 0. */
ZLTLANG_EXPORT int ZLTAPI GetActiveLanguage(uint32_t index, uint32_t* languageIdOut);

/* 1 when stringId was found (text converted to the active language's code page, at most bufferSize bytes), else 0. */
ZLTLANG_EXPORT int ZLTAPI GetLanguageStringA(uint32_t index, uint32_t stringId, char* buffer, int bufferSize);

/* 1 when stringId was found (at most maxChars units plus a terminator written), else 0 and buffer untouched. */
ZLTLANG_EXPORT int ZLTAPI GetLanguageStringW(uint32_t index, uint32_t stringId, ZLTchar* buffer, int maxChars);

/* The TLS index of a new context for the calling thread, or ZLTLANG_NO_INDEX. */
ZLTLANG_EXPORT uint32_t ZLTAPI InitializeZLTlagTls(void);

/* 1 when a language with languageId exists, else 0. It becomes active and is written to the settings file as the
   default of later contexts; the result is 1 whether or not the file could store it, as the profile calls allow. */
ZLTLANG_EXPORT int ZLTAPI SetActiveLanguage(uint32_t index, uint32_t languageId);

/* 1 when the catalogue was loaded from the settings file path (now used by every process), else 0. */
ZLTLANG_EXPORT int ZLTAPI SetInitZLTlagIniFile(uint32_t index, const char* path);

/* 1 when the context names the MLG file path (read at the next lookup), else 0. */
ZLTLANG_EXPORT int ZLTAPI SetMLGFile(uint32_t index, const ZLTchar* path);

/* Always 1; shows the settings-file override in force (empty when none). */
ZLTLANG_EXPORT int ZLTAPI ShowZLTlagIniFile(void);

/* Releases the calling thread's context for index; does nothing when there is none. */
ZLTLANG_EXPORT void ZLTAPI UnInitializeZLTlagTls(uint32_t index);

/* ---- Beyond the nine (ordinals 10 on) -------------------------------------
 * Capacities count the terminator, as in the Windows API; a text or name that
 * does not fit is cut at a whole character and terminated. Nothing is written
 * when the result is 0. */

/* 1 with the number of languages of the context's catalogue (0 when none is loaded) in *countOut; 0 without a
 * context for index or with a null countOut. */
ZLTLANG_EXPORT int ZLTAPI GetLanguageCount(uint32_t index, int32_t* countOut);

/* 1 when language (0 to count - 1) exists: its ID, code page and NAME (as the settings file holds it, in the system's
 * ANSI code page) in those out arguments that are not null, the name in at most nameSize bytes; 0 when language is out
 * of range, without a context, or with a name buffer of no room (nameSize < 1). */
ZLTLANG_EXPORT int ZLTAPI GetLanguageInfoA(uint32_t index, int32_t language, uint32_t* idOut, int32_t* codePageOut,
                                           char* name, int32_t nameSize);

/* GetLanguageInfoA with the name as UTF-16, in at most nameSize units. */
ZLTLANG_EXPORT int ZLTAPI GetLanguageInfoW(uint32_t index, int32_t language, uint32_t* idOut, int32_t* codePageOut,
                                           ZLTchar* name, int32_t nameSize);

/* 1 with the length in UTF-16 units (terminator not counted) of the text of stringId in *unitsOut; 0 when the id is
 * absent, without a context or with a null unitsOut. Loads a pending table as a lookup does. */
ZLTLANG_EXPORT int ZLTAPI GetLanguageStringLengthW(uint32_t index, uint32_t stringId, int32_t* unitsOut);

/* 1 when stringId was found: its text as UTF-8, whatever the language's code page, in at most bufferSize bytes; 0 when
 * the id is absent, without a context, or with no buffer room (null buffer or bufferSize < 1). */
ZLTLANG_EXPORT int ZLTAPI GetLanguageStringU8(uint32_t index, uint32_t stringId, char* buffer, int32_t bufferSize);

/* 1 when stringId was found: *textOut points to its loaded text of *unitsOut UTF-16 units, without a copy. The text is
 * not terminated: read *unitsOut units. It stays valid until the next call on this context that can change its table:
 * SetMLGFile, SetActiveLanguage, SetInitZLTlagIniFile, UnInitializeZLTlagTls, and the lookup (of any kind) that then
 * loads. 0 when the id is absent, without a context, or with a null out pointer. */
ZLTLANG_EXPORT int ZLTAPI GetLanguageStringViewW(uint32_t index, uint32_t stringId, const ZLTchar** textOut,
                                                 int32_t* unitsOut);

/* Plural messages: form f of the message at base id stringId is the text of id stringId + f, f the form that the active
 * language's plural rule (its settings key PLURAL, else the rule of its language ID, else n != 1) gives for count.
 * Each call is the single-text call of its kind on that id; 0 when the id is absent.
 * A count of 64 bits (above 4294967295) is passed as 1000000000 + count % 1000000000 (ZLTlang.hpp does this): the
 * remainders by 10, 100, ... 10^9 stay the same and the count stays above every constant below 10^9, so every built-in
 * rule, and every rule whose moduli divide 10^9 and whose constants are below it, gives the form it gives the count
 * itself, as ngettext does on 64-bit Linux. Cutting the count to 32 bits would not: 4294967297 would become 1. */

/* 1 when the form was found (at most capacity units written, terminator included); 0 also without room for the
 * terminator (a null buffer, capacity < 1). */
ZLTLANG_EXPORT int ZLTAPI GetLanguagePluralStringW(uint32_t index, uint32_t stringId, uint32_t count, ZLTchar* buffer,
                                                   int32_t capacity);

/* GetLanguageStringA for the form of count: converted to the active language's code page, at most bufferSize bytes. */
ZLTLANG_EXPORT int ZLTAPI GetLanguagePluralStringA(uint32_t index, uint32_t stringId, uint32_t count, char* buffer,
                                                   int32_t bufferSize);

/* GetLanguageStringU8 for the form of count. */
ZLTLANG_EXPORT int ZLTAPI GetLanguagePluralStringU8(uint32_t index, uint32_t stringId, uint32_t count, char* buffer,
                                                    int32_t bufferSize);

/* The user's language first: 1 with the ID of the catalogue's language that best fits the user's preferred
 * user-interface languages in *languageIdOut, or 0 there when none fits (or no catalogue is loaded); 0 without a
 * context or with a null languageIdOut. The user's languages are Windows' GetUserPreferredUILanguages (else
 * GetUserDefaultUILanguage), on Linux LANGUAGE, LC_ALL, LC_MESSAGES and LANG as gettext reads them ("C" and "POSIX"
 * name none). For each of them in the user's order: the first language with exactly its ID, else the first of the same
 * language in the same script (pt-BR takes pt-PT; zh-TW never takes zh-CN, Serbian in Latin letters never Serbian in
 * Cyrillic). A settings file shipped with DefaultLanguage=-1 says that no language was chosen yet: the catalogue loads,
 * GetActiveLanguage gives no ID, and the host sets this language (zlt::Context does so itself). */
ZLTLANG_EXPORT int ZLTAPI GetPreferredLanguage(uint32_t index, uint32_t* languageIdOut);

/* Why nothing loads: the outcome of the context's last catalogue load (InitializeZLTlagTls, SetInitZLTlagIniFile)
 * and of its last table load (the lookup after SetMLGFile, SetActiveLanguage or a catalogue load), as below. The nine
 * calls' results stay as they are. */
#define ZLTLANG_LOAD_NOT_YET 0             /* table: no load since the last catalogue load */
#define ZLTLANG_LOAD_OK 1                  /* loaded */
#define ZLTLANG_LOAD_SETTINGS_NOT_FOUND 2  /* no settings file at the path in force */
#define ZLTLANG_LOAD_SETTINGS_UNREADABLE 3 /* the settings file cannot be read (permissions, a directory, a device) */
#define ZLTLANG_LOAD_NOT_SETTINGS 4        /* the file has none of NumberLangs, DefaultLanguage and [Lang000] NAME */
#define ZLTLANG_LOAD_KEY_MISSING 5         /* a key is missing (or reads as ERROR): keyOut names it, "[Lang001] ACP" */
#define ZLTLANG_LOAD_NO_LANGUAGES 6        /* NumberLangs reads as 0 or less, or as more than 65536 */
#define ZLTLANG_LOAD_NO_SUCH_LANGUAGE 7    /* the active index names no language of the catalogue (catalogue: it
                                              loaded, but DefaultLanguage, other than -1, is outside it) */
#define ZLTLANG_LOAD_NO_MLG_FILE 8         /* table: no MLG file named */
#define ZLTLANG_LOAD_MLG_NOT_FOUND 9       /* table: the MLG file cannot be opened */
#define ZLTLANG_LOAD_NOT_MLG 10            /* table: no MLG signature, or a file of 512 MiB or more */
#define ZLTLANG_LOAD_MLG_DAMAGED 11        /* table: the MLG file is cut or inconsistent at offsetOut */
#define ZLTLANG_LOAD_NO_BLOCK 12           /* table: the MLG file has no block for the active language */
#define ZLTLANG_LOAD_OUT_OF_MEMORY 13      /* memory ran out */
#define ZLTLANG_LOAD_MLG_UNREADABLE 14     /* table: a read of the MLG file failed */

/* 1 when a context exists for index: the catalogue's outcome in *catalogueOut, the table's in *tableOut, the byte
 * offset of a damage in *offsetOut (0 otherwise), the missing key in keyOut (at most keySize bytes; empty unless
 * ZLTLANG_LOAD_KEY_MISSING); any out pointer may be null. 0 without a context, or with keyOut and keySize < 1. */
ZLTLANG_EXPORT int ZLTAPI GetLoadReason(uint32_t index, int32_t* catalogueOut, int32_t* tableOut, uint32_t* offsetOut,
                                        char* keyOut, int32_t keySize);

#ifdef __cplusplus
}
#endif

#endif /* ZLTLANG_H */
