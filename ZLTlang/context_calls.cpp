// The thread context's calls: its creation, with its language catalogue, and
// its destruction.
#include "context.h"
#include "languages.h"
#include "platform/platform.h"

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
    LoadLanguageCatalogue(context);
    return slot;
}

extern "C" ZLTLANG_EXPORT void ZLTAPI UnInitializeZLTlagTls(uint32_t index) {
    LanguageContext* context = FindContext(index);
    if (!context) return;
    ClearLanguageContext(context);
    PlatformLocalRelease(context);
    PlatformSlotSet(index, nullptr);
    PlatformSlotFree(index);
}
