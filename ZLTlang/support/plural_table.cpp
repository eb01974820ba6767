// The Plural-Forms that GNU gettext's manual gives for its language
// families, by Windows language ID; for languages it does not list, the
// rule of CLDR's plural categories for integers.
#include "support/plural.h"

namespace {

const char kOneForm[] = "nplurals=1; plural=0;";
constexpr const char* kOneSingular = kPluralDefaultRule;  // "nplurals=2; plural=n != 1;"
const char kZeroAndOneSingular[] = "nplurals=2; plural=n > 1;";
const char kLatvian[] = "nplurals=3; plural=n%10==1 && n%100!=11 ? 0 : n != 0 ? 1 : 2;";
const char kIrish[] = "nplurals=3; plural=n==1 ? 0 : n==2 ? 1 : 2;";
const char kRomanian[] = "nplurals=3; plural=n==1 ? 0 : (n==0 || (n%100 > 0 && n%100 < 20)) ? 1 : 2;";
const char kLithuanian[] = "nplurals=3; plural=n%10==1 && n%100!=11 ? 0 : n%10>=2 && (n%100<10 || n%100>=20) ? 1 : 2;";
const char kRussian[] =
    "nplurals=3; plural=n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2;";
const char kCzech[] = "nplurals=3; plural=(n==1) ? 0 : (n>=2 && n<=4) ? 1 : 2;";
const char kPolish[] = "nplurals=3; plural=n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2;";
const char kSlovenian[] = "nplurals=4; plural=n%100==1 ? 0 : n%100==2 ? 1 : n%100==3 || n%100==4 ? 2 : 3;";
// CLDR: one for n%10 = 1 except n%100 = 11.
const char kIcelandic[] = "nplurals=2; plural=n%10 != 1 || n%100 == 11;";
const char kMacedonian[] = "nplurals=2; plural=n%10==1 && n%100!=11 ? 0 : 1;";
// CLDR: zero, one, two, few (3), many (6), other.
const char kWelsh[] = "nplurals=6; plural=n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n==3 ? 3 : n==6 ? 4 : 5;";
// CLDR: one, two, few (0 and n%100 3 to 10), many (n%100 11 to 19), other.
const char kMaltese[] =
    "nplurals=5; plural=n==1 ? 0 : n==2 ? 1 : n==0 || (n%100>=3 && n%100<=10) ? 2 : n%100>=11 && n%100<=19 ? 3 : 4;";
const char kArabic[] =
    "nplurals=6; plural=n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 : n%100>=11 ? 4 : 5;";

struct BuiltIn {
    uint16_t language;  // a whole language ID (above 0x3FF) or a primary language
    const char* rule;
};

// Whole IDs first: they are looked for before their primary language.
const BuiltIn kBuiltIns[] = {
    {0x0416, kZeroAndOneSingular},  // Portuguese (Brazil); Portugal and the rest have kOneSingular
    {0x01, kArabic},
    {0x02, kOneSingular},  // Bulgarian
    {0x03, kOneSingular},  // Catalan
    {0x04, kOneForm},      // Chinese
    {0x05, kCzech},
    {0x06, kOneSingular},  // Danish
    {0x07, kOneSingular},  // German
    {0x08, kOneSingular},  // Greek
    {0x09, kOneSingular},  // English
    {0x0A, kOneSingular},  // Spanish
    {0x0B, kOneSingular},  // Finnish
    {0x0C, kZeroAndOneSingular},  // French
    {0x0D, kOneSingular},  // Hebrew
    {0x0E, kOneSingular},  // Hungarian
    {0x0F, kIcelandic},
    {0x10, kOneSingular},  // Italian
    {0x11, kOneForm},      // Japanese
    {0x12, kOneForm},      // Korean
    {0x13, kOneSingular},  // Dutch
    {0x14, kOneSingular},  // Norwegian (Bokmål and Nynorsk)
    {0x15, kPolish},
    {0x16, kOneSingular},  // Portuguese
    {0x18, kRomanian},
    {0x19, kRussian},
    {0x1A, kRussian},      // Croatian, Serbian, Bosnian
    {0x1B, kCzech},        // Slovak
    {0x1D, kOneSingular},  // Swedish
    {0x1E, kOneForm},      // Thai
    {0x1F, kOneSingular},  // Turkish
    {0x21, kOneSingular},  // Indonesian
    {0x22, kRussian},      // Ukrainian
    {0x23, kRussian},      // Belarusian
    {0x24, kSlovenian},
    {0x25, kOneSingular},  // Estonian
    {0x26, kLatvian},
    {0x27, kLithuanian},
    {0x2A, kOneForm},      // Vietnamese
    {0x2F, kMacedonian},
    {0x3A, kMaltese},
    {0x38, kOneSingular},  // Faroese
    {0x3C, kIrish},
    {0x52, kWelsh},
};

}  // namespace

const char* PluralBuiltInRule(uint32_t languageId) {
    const uint32_t language = languageId & 0xFFFF;
    const uint32_t primary = language & 0x3FF;
    for (const BuiltIn& b : kBuiltIns)
        if (b.language == language && language > 0x3FF) return b.rule;
    for (const BuiltIn& b : kBuiltIns)
        if (b.language == primary) return b.rule;
    return nullptr;
}
