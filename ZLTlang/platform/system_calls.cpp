/*
 * Fills the table with the standard calls, and replaces or finds one by name: the platform's
 * entries are tried first, and a name none of them has goes to the backend's table.
 */
#include "system_calls.h"

PlatformCalls g_platformCalls = {
#define ZLT_CALL_STANDARD(name, standard) standard,
    ZLT_PLATFORM_CALLS(ZLT_CALL_STANDARD)
#undef ZLT_CALL_STANDARD
};

int PlatformReplaceCall(const char* name, SystemCallPointer call) {
// Expands to one test per entry, the first match returning.
#define ZLT_CALL_REPLACE(entry, standard) \
    if (ReplaceNamedCall(name, #entry, &g_platformCalls.entry, &standard, call)) return 1;
    ZLT_PLATFORM_CALLS(ZLT_CALL_REPLACE)
#undef ZLT_CALL_REPLACE
    return BackendReplaceCall(name, call);
}

SystemCallPointer PlatformSystemCall(const char* name) {
#define ZLT_CALL_FIND(entry, standard) \
    if (SystemCallPointer found = NamedSystemCall(name, #entry, &standard)) return found;
    ZLT_PLATFORM_CALLS(ZLT_CALL_FIND)
#undef ZLT_CALL_FIND
    return BackendSystemCall(name);
}
