// The catalogue's language that fits the user's preferred languages best.
#include "context.h"
#include "platform/platform.h"
#include "support/language_match.h"

// Offers the user's preferred languages, as the platform lists them, to the matcher together with
// the catalogue's ids. Finding no fit still succeeds and gives id 0; an unknown index or a null
// output pointer returns 0.
extern "C" ZLTLANG_EXPORT int ZLTAPI GetPreferredLanguage(uint32_t index, uint32_t* languageIdOut) {
    LanguageContext* context = FindContext(index);
    if (!context || !languageIdOut) return 0;
    uint16_t user[kMaxUserLanguages];
    const int count = PlatformUserLanguages(user, kMaxUserLanguages);
    // Without a catalogue there is no first entry whose id could be pointed at.
    const int32_t found = context->languages ? MatchLanguage(user, count, &context->languages[0].id,
                                                             context->languageCount, sizeof(LanguageEntry))
                                             : -1;
    *languageIdOut = found >= 0 ? context->languages[found].id : 0;
    return 1;
}
