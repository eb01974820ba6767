/*
 * Creates and destroys the context that a thread keeps in a platform slot. Initialisation
 * allocates slot and context and loads the catalogue; the returned slot number is the index by
 * which the other entry routines find the context. Teardown undoes this through
 * ClearLanguageContext, which a failed catalogue load also uses.
 */
#include "context.h"

#include "languages.h"
#include "mlg.h"
#include "platform/platform.h"

static_assert(sizeof(void*) != 4 || sizeof(LanguageContext) == 44, "eleven 32-bit fields");
static_assert(sizeof(void*) != 4 || sizeof(LanguageEntry) == 16, "three 32-bit fields and the plural rule");

// languageCount bounds the walk, so it is reset only after the array is gone. activeLanguage,
// previousLanguage and reloadPending keep their values.
int ClearLanguageContext(LanguageContext* context) {
    if (!context) return 0;
    if (context->languages) {
        for (int32_t i = 0; i < context->languageCount; ++i) {
            if (context->languages[i].name) {
                PlatformGlobalRelease(context->languages[i].name);
                context->languages[i].name = nullptr;
            }
            if (context->languages[i].plural) {
                PlatformGlobalRelease(context->languages[i].plural);
                context->languages[i].plural = nullptr;
            }
        }
        PlatformGlobalRelease(context->languages);
        context->languages = nullptr;
    }
    context->languageCount = 0;
    if (context->mlgPath) {
        PlatformGlobalRelease(context->mlgPath);
        context->mlgPath = nullptr;
    }
    context->mlgPathLength = 0;
    ClearStringTable(context);
    context->catalogueLoaded = 0;
    return 1;
}

extern "C" ZLTLANG_EXPORT uint32_t ZLTAPI InitializeZLTlagTls(void) {
    uint32_t slot = PlatformSlotAllocate();
    // A failed slot allocation is caught before anything is allocated.
    if (slot == kNoSlot) return kNoSlot;
    LanguageContext* context = static_cast<LanguageContext*>(PlatformLocalAllocate(sizeof(LanguageContext)));
    if (!context) {
        PlatformSlotFree(slot);
        return kNoSlot;
    }
    if (!PlatformSlotSet(slot, context)) {
        PlatformLocalRelease(context);
        PlatformSlotFree(slot);
        return kNoSlot;
    }
    *context = LanguageContext{};
    // The result is not tested: a failed load leaves an empty catalogue, and the caller still gets
    // its slot.
    LoadLanguageCatalogue(context);
    return slot;
}

extern "C" ZLTLANG_EXPORT void ZLTAPI UnInitializeZLTlagTls(uint32_t index) {
    LanguageContext* context = FindContext(index);
    if (!context) return;
    // The contents go first, as they are reached through the context.
    ClearLanguageContext(context);
    PlatformLocalRelease(context);
    PlatformSlotSet(index, nullptr);
    PlatformSlotFree(index);
}
