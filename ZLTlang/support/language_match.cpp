/*
 * Turns the locale names of the environment into Windows language IDs and picks the catalogue
 * language that suits them. UserLanguagesOfEnvironment chooses which variable to read and passes
 * each name in it to LanguageIdOfLocale, which cuts the name into parts and looks them up in two
 * constant tables. The resulting list has the form MatchLanguage takes; that compares whole IDs
 * first and then falls back on SameLanguage. Nothing is kept between calls.
 */
#include "language_match.h"

#include <string.h>

#include "ascii.h"

namespace {

// A language ID holds the primary language in its low ten bits and the sublanguage in the six
// above: 0x0816 is primary 0x16, sublanguage 2. Higher bits are dropped.
uint32_t Primary(uint32_t id) { return id & 0x3FF; }
uint32_t Sub(uint32_t id) { return (id >> 10) & 0x3F; }

// The script of languages that Windows writes in more than one under one
// primary language, by sublanguage; 0 for every other language. Languages
// that share a primary ID but are not one language (Croatian, Serbian and
// Bosnian) are told apart here too.
uint32_t ScriptGroup(uint32_t id) {
    const uint32_t sub = Sub(id);
    switch (Primary(id)) {
        case 0x04:  // Chinese: Simplified (CN, SG, the neutral zh-Hans) or Traditional
            return sub == 0x02 || sub == 0x04 || sub == 0x00 ? 1 : 2;
        case 0x1A:  // Croatian; Serbian in Latin or Cyrillic letters; Bosnian in either
            // Group 1 is Croatian, 2 and 3 are Serbian in Latin and in Cyrillic letters, 4 and 5
            // Bosnian in the same order. 0x241A has sublanguage 9 and falls in 2, 0x281A has 0x0A
            // and falls in 3, so the two do not match.
            if (sub == 0x01 || sub == 0x04) return 1;
            if (sub == 0x02 || sub == 0x06 || sub == 0x09 || sub == 0x0B) return 2;
            if (sub == 0x03 || sub == 0x07 || sub == 0x0A || sub == 0x0C) return 3;
            if (sub == 0x05) return 4;
            if (sub == 0x08) return 5;
            return 6;
        case 0x2C:  // Azerbaijani: Latin, Cyrillic
        case 0x43:  // Uzbek: Latin, Cyrillic
        case 0x46:  // Punjabi: Gurmukhi, Arabic
        case 0x50:  // Mongolian: Cyrillic, traditional script
            return sub;
        case 0x2E:  // Upper and Lower Sorbian
            return sub;
        default:
            return 0;
    }
}

}  // namespace

// Both tests are needed, as group numbers are not unique across primary languages: German and
// English both have group 0.
int SameLanguage(uint32_t a, uint32_t b) { return Primary(a) == Primary(b) && ScriptGroup(a) == ScriptGroup(b); }

int32_t MatchLanguage(const uint16_t* user, int userCount, const uint32_t* ids, int32_t count, size_t stride) {
    auto id = [&](int32_t k) {
        return *reinterpret_cast<const uint32_t*>(reinterpret_cast<const char*>(ids) + stride * size_t(k));
    };
    // The user's order outranks exactness: a same-language fit for the first choice is returned
    // before an exact fit for the second is looked for.
    for (int u = 0; u < userCount; ++u) {
        // The exact pass covers the whole catalogue before the looser one starts; with 0x0816
        // ahead of 0x0416 in the catalogue, a user of 0x0416 still gets the latter.
        for (int32_t k = 0; k < count; ++k)
            if (id(k) == user[u]) return k;
        for (int32_t k = 0; k < count; ++k)
            if (SameLanguage(id(k), user[u])) return k;
    }
    return -1;
}

// ---- Locale names -----------------------------------------------------------------

namespace {

struct LocaleId {
    const char* language;   // ISO 639
    const char* territory;  // ISO 3166, "" for the language alone
    uint16_t id;
};

// Each language first with "" (Windows' default sublanguage), then the
// territories Windows has an ID of its own for.
const LocaleId kLocales[] = {
    {"af", "", 0x0436},   {"am", "", 0x045E},   {"ar", "", 0x0401},   {"ar", "IQ", 0x0801}, {"ar", "EG", 0x0C01},
    {"ar", "LY", 0x1001}, {"ar", "DZ", 0x1401}, {"ar", "MA", 0x1801}, {"ar", "TN", 0x1C01}, {"ar", "OM", 0x2001},
    {"ar", "YE", 0x2401}, {"ar", "SY", 0x2801}, {"ar", "JO", 0x2C01}, {"ar", "LB", 0x3001}, {"ar", "KW", 0x3401},
    {"ar", "AE", 0x3801}, {"ar", "BH", 0x3C01}, {"ar", "QA", 0x4001}, {"az", "", 0x042C},   {"be", "", 0x0423},
    {"bg", "", 0x0402},   {"bn", "", 0x0445},   {"bs", "", 0x141A},   {"ca", "", 0x0403},   {"cs", "", 0x0405},
    {"cy", "", 0x0452},   {"da", "", 0x0406},   {"de", "", 0x0407},   {"de", "CH", 0x0807}, {"de", "AT", 0x0C07},
    {"de", "LU", 0x1007}, {"de", "LI", 0x1407}, {"el", "", 0x0408},   {"en", "", 0x0409},   {"en", "GB", 0x0809},
    {"en", "AU", 0x0C09}, {"en", "CA", 0x1009}, {"en", "NZ", 0x1409}, {"en", "IE", 0x1809}, {"en", "ZA", 0x1C09},
    {"en", "JM", 0x2009}, {"en", "BZ", 0x2809}, {"en", "TT", 0x2C09}, {"en", "ZW", 0x3009}, {"en", "PH", 0x3409},
    {"en", "IN", 0x4009}, {"en", "MY", 0x4409}, {"en", "SG", 0x4809}, {"es", "", 0x0C0A},   {"es", "MX", 0x080A},
    {"es", "GT", 0x100A}, {"es", "CR", 0x140A}, {"es", "PA", 0x180A}, {"es", "DO", 0x1C0A}, {"es", "VE", 0x200A},
    {"es", "CO", 0x240A}, {"es", "PE", 0x280A}, {"es", "AR", 0x2C0A}, {"es", "EC", 0x300A}, {"es", "CL", 0x340A},
    {"es", "UY", 0x380A}, {"es", "PY", 0x3C0A}, {"es", "BO", 0x400A}, {"es", "SV", 0x440A}, {"es", "HN", 0x480A},
    {"es", "NI", 0x4C0A}, {"es", "PR", 0x500A}, {"es", "US", 0x540A}, {"et", "", 0x0425},   {"eu", "", 0x042D},
    {"fa", "", 0x0429},   {"fi", "", 0x040B},   {"fil", "", 0x0464},  {"fo", "", 0x0438},   {"fr", "", 0x040C},
    {"fr", "BE", 0x080C}, {"fr", "CA", 0x0C0C}, {"fr", "CH", 0x100C}, {"fr", "LU", 0x140C}, {"fr", "MC", 0x180C},
    {"ga", "", 0x083C},   {"gl", "", 0x0456},   {"gu", "", 0x0447},   {"he", "", 0x040D},   {"hi", "", 0x0439},
    {"hr", "", 0x041A},   {"hr", "BA", 0x101A}, {"hu", "", 0x040E},   {"hy", "", 0x042B},   {"id", "", 0x0421},
    {"is", "", 0x040F},   {"it", "", 0x0410},   {"it", "CH", 0x0810}, {"ja", "", 0x0411},   {"ka", "", 0x0437},
    {"kk", "", 0x043F},   {"km", "", 0x0453},   {"kn", "", 0x044B},   {"ko", "", 0x0412},   {"ky", "", 0x0440},
    {"lo", "", 0x0454},   {"lt", "", 0x0427},   {"lv", "", 0x0426},   {"mk", "", 0x042F},   {"ml", "", 0x044C},
    {"mn", "", 0x0450},   {"mr", "", 0x044E},   {"ms", "", 0x043E},   {"ms", "BN", 0x083E}, {"mt", "", 0x043A},
    {"nb", "", 0x0414},   {"ne", "", 0x0461},   {"nl", "", 0x0413},   {"nl", "BE", 0x0813}, {"nn", "", 0x0814},
    {"no", "", 0x0414},   {"pa", "", 0x0446},   {"pl", "", 0x0415},   {"ps", "", 0x0463},   {"pt", "", 0x0816},
    {"pt", "BR", 0x0416}, {"rm", "", 0x0417},   {"ro", "", 0x0418},   {"ru", "", 0x0419},   {"si", "", 0x045B},
    {"sk", "", 0x041B},   {"sl", "", 0x0424},   {"sq", "", 0x041C},   {"sr", "", 0x281A},   {"sr", "ME", 0x301A},
    {"sr", "BA", 0x1C1A}, {"sv", "", 0x041D},   {"sv", "FI", 0x081D}, {"sw", "", 0x0441},   {"ta", "", 0x0449},
    {"te", "", 0x044A},   {"tg", "", 0x0428},   {"th", "", 0x041E},   {"tk", "", 0x0442},   {"tr", "", 0x041F},
    {"tt", "", 0x0444},   {"uk", "", 0x0422},   {"ur", "", 0x0420},   {"uz", "", 0x0443},   {"vi", "", 0x042A},
    {"zh", "", 0x0804},   {"zh", "TW", 0x0404}, {"zh", "HK", 0x0C04}, {"zh", "SG", 0x1004}, {"zh", "MO", 0x1404},
};

// The Latin and Cyrillic forms of the languages Windows writes in both, by
// modifier or script: {language ID in one script, the same in the other}.
struct ScriptForm {
    uint16_t cyrillic;
    uint16_t latin;
};
const ScriptForm kScriptForms[] = {
    {0x281A, 0x241A},  // Serbian, Serbia
    {0x301A, 0x2C1A},  // Serbian, Montenegro
    {0x1C1A, 0x181A},  // Serbian, Bosnia and Herzegovina
    {0x201A, 0x141A},  // Bosnian
    {0x082C, 0x042C},  // Azerbaijani
    {0x0843, 0x0443},  // Uzbek
};

// a is a slice of a longer name that need not end in a null, so its length is passed in. Testing
// the lengths first keeps the comparison inside b and stops a prefix from matching.
int SameText(const char* a, size_t length, const char* b) {
    return strlen(b) == length && AsciiEqualNoCase(a, b, length);
}

}  // namespace

// Marks out the language, territory and script as ranges of name, finds the ID by language and
// territory, and swaps it for the other script last. sr_RS@latin finds 0x281A, as Serbian has no
// RS row, and then becomes 0x241A.
uint16_t LanguageIdOfLocale(const char* name, size_t length) {
    // language[_territory][.codeset][@modifier]
    size_t languageEnd = 0;
    while (languageEnd < length && name[languageEnd] != '_' && name[languageEnd] != '.' && name[languageEnd] != '@' &&
           name[languageEnd] != '-')
        ++languageEnd;
    size_t territory = languageEnd;
    size_t territoryEnd = territory;
    if (territory < length && (name[territory] == '_' || name[territory] == '-')) {
        territoryEnd = ++territory;
        while (territoryEnd < length && name[territoryEnd] != '.' && name[territoryEnd] != '@' &&
               name[territoryEnd] != '_' && name[territoryEnd] != '-')
            ++territoryEnd;
    }
    // A script between language and territory (sr_Latn_RS), as BCP 47 writes it.
    int latin = 0;
    int cyrillic = 0;
    // Territories in the table have two letters, so four letters here are taken for a script, and
    // the territory is looked for again behind it: in zh_Hant_TW the range moves from Hant to TW.
    if (territoryEnd - territory == 4) {
        latin = SameText(name + territory, 4, "Latn");
        cyrillic = SameText(name + territory, 4, "Cyrl");
        const int traditional = SameText(name + territory, 4, "Hant");
        size_t next = territoryEnd;
        if (next < length && (name[next] == '_' || name[next] == '-')) ++next;
        territory = next;
        territoryEnd = next;
        while (territoryEnd < length && name[territoryEnd] != '.' && name[territoryEnd] != '@') ++territoryEnd;
        // zh alone stands for Simplified, 0x0804, in the table, so Hant without a territory has to
        // be answered here; with one, the lookup below decides.
        if (traditional && territoryEnd == territory && SameText(name, languageEnd, "zh")) return 0x0404;
    }
    const char* at = static_cast<const char*>(memchr(name, '@', length));
    if (at) {
        const size_t modifier = size_t(at - name) + 1;
        latin = latin || SameText(name + modifier, length - modifier, "latin");
        cyrillic = cyrillic || SameText(name + modifier, length - modifier, "cyrillic");
    }
    if (languageEnd == 0 || SameText(name, languageEnd, "C") || SameText(name, languageEnd, "POSIX")) return 0;
    uint16_t id = 0;
    // The row without a territory sets a fallback and the search goes on for the territory's own
    // row: de_AT goes from 0x0407 to 0x0C07, while de_DE has no such row and stays at 0x0407.
    for (const LocaleId& l : kLocales) {
        if (!SameText(name, languageEnd, l.language)) continue;
        if (!id && !*l.territory) id = l.id;
        if (territoryEnd > territory && SameText(name + territory, territoryEnd - territory, l.territory)) {
            id = l.id;
            break;
        }
    }
    // When a name carries both marks, the Cyrillic line runs second and wins. An ID found in no
    // row stays as it is.
    for (const ScriptForm& f : kScriptForms) {
        if (latin && id == f.cyrillic) id = f.latin;
        if (cyrillic && id == f.latin) id = f.cyrillic;
    }
    return id;
}

int UserLanguagesOfEnvironment(const char* const variables[4], uint16_t* ids, int capacity) {
    const char* locale = nullptr;
    for (int k = 1; k < 4 && !locale; ++k)
        if (variables[k] && *variables[k]) locale = variables[k];
    if (!locale || strcmp(locale, "C") == 0 || strcmp(locale, "POSIX") == 0) return 0;
    const char* list = variables[0] && *variables[0] ? variables[0] : locale;
    int count = 0;
    for (const char* name = list; *name && count < capacity;) {
        const char* end = strchr(name, ':');
        const size_t length = end ? size_t(end - name) : strlen(name);
        const uint16_t id = LanguageIdOfLocale(name, length);
        // An unknown name starts as already listed, which skips both the search and the store.
        // de_DE:de:xx leaves a single 0x0407.
        int listed = id == 0;
        for (int k = 0; k < count && !listed; ++k) listed = ids[k] == id;
        if (!listed) ids[count++] = id;
        // The colon is stepped over only when there is one; after the last name the pointer must
        // stop on the terminating null for the loop to end. An empty item has length 0, gives no
        // ID and still moves on by one.
        name += length + (end ? 1 : 0);
    }
    return count;
}
