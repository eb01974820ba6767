// The read-only files of platform.h over the backend's. Test builds can make
// a file operation fail, as the heaps can make an allocation fail; shipped
// builds only forward.
#include "backend.h"
#include "platform.h"

#ifdef ZLTLANG_TEST_HOOKS
#include <atomic>

namespace {
std::atomic<long> g_countdown{0};
std::atomic<int> g_fault{0};
}  // namespace

void PlatformTestFailIo(long n, int fault) {
    g_fault = fault;
    g_countdown = n > 0 ? n : 0;
}
int PlatformTestIoFailurePending() { return g_countdown.load() > 0; }

int BackendTestIoFault() {
    long n = g_countdown.load();
    while (n > 0) {
        if (g_countdown.compare_exchange_weak(n, n - 1)) return n == 1 ? g_fault.load() : 0;
    }
    return 0;
}

namespace {
// What fault leaves of a read of bytes.
size_t Readable(int fault, size_t bytes) {
    if (fault == kTestIoShort) return bytes / 2;
    return fault ? 0 : bytes;
}
// 1 when fault makes an operation that moves no bytes fail.
int Fails(int fault) { return fault == kTestIoError || fault == kTestIoNoSpace; }
}  // namespace

#else
namespace {
inline int BackendTestIoFault() { return 0; }
inline size_t Readable(int, size_t bytes) { return bytes; }
inline int Fails(int) { return 0; }
}  // namespace
#endif

PlatformFile* PlatformFileOpenWide(const ZLTchar* name, uint64_t* size) {
    return Fails(BackendTestIoFault()) ? nullptr : BackendFileOpenWide(name, size);
}
PlatformFile* PlatformFileOpenAnsi(const char* name, uint64_t* size) {
    return Fails(BackendTestIoFault()) ? nullptr : BackendFileOpenAnsi(name, size);
}
// An interrupted read moves nothing.
size_t PlatformFileReadAt(PlatformFile* file, uint64_t offset, void* into, size_t bytes) {
    size_t allowed = Readable(BackendTestIoFault(), bytes);
    return allowed ? BackendFileReadAt(file, offset, into, allowed) : 0;
}
