// The read-only files of platform.h over the backend's, through the table
// of system calls.
#include "platform.h"
#include "system_calls.h"

PlatformFile* PlatformFileOpenWide(const ZLTchar* name, uint64_t* size) {
    return g_platformCalls.FileOpenWide(name, size);
}
PlatformFile* PlatformFileOpenAnsi(const char* name, uint64_t* size) {
    return g_platformCalls.FileOpenAnsi(name, size);
}
size_t PlatformFileReadAt(PlatformFile* file, uint64_t offset, void* into, size_t bytes) {
    return g_platformCalls.FileReadAt(file, offset, into, bytes);
}
int PlatformFileStampOf(PlatformFile* file, PlatformFileStamp* stamp) { return g_platformCalls.FileStampOf(file, stamp); }
