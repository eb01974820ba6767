// The names the Windows backend refuses unopened: every spelling of a pipe
// or a mailslot, on this machine or another, and the device namespace; and
// the names it opens. The rule is text only, so the same table runs in every
// build.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/device_name.h"

namespace {

struct Spelling {
    const char* name;
    int device;
};

const Spelling kSpellings[] = {
    // The device namespace.
    {"\\\\.\\pipe\\zlt", 1},
    {"//./pipe/zlt", 1},
    {"\\\\.\\COM1", 1},
    {"\\\\?\\GLOBALROOT\\Device\\NamedPipe\\zlt", 1},
    {"\\??\\pipe\\zlt", 1},
    {"\\\\?\\", 1},
    // Pipes and mailslots on any host, in any case, with either separator.
    {"\\\\localhost\\pipe\\zlt", 1},
    {"\\\\LOCALHOST\\PIPE\\zlt", 1},
    {"\\\\127.0.0.1\\pipe\\zlt", 1},
    {"\\\\[::1]\\pipe\\zlt", 1},
    {"\\\\::1\\pipe\\zlt", 1},
    {"\\\\server\\pipe\\zlt", 1},
    {"\\\\server\\Pipe", 1},
    {"\\\\server\\mailslot\\zlt", 1},
    {"\\\\*\\mailslot\\zlt", 1},
    {"//localhost/pipe/zlt", 1},
    {"\\/localhost\\pipe/zlt", 1},
    {"\\\\localhost\\\\pipe\\zlt", 1},
    {"\\\\localhost\\pipe.\\zlt", 1},
    {"\\\\localhost\\pipe \\zlt", 1},
    {"\\\\localhost\\.\\pipe\\zlt", 1},
    {"\\\\?\\UNC\\localhost\\pipe\\zlt", 1},
    {"\\\\?\\unc\\127.0.0.1\\PIPE\\zlt", 1},
    {"//?/UNC/server/mailslot/zlt", 1},
    {"\\??\\UNC\\localhost\\pipe\\zlt", 1},
    {"\\\\.x\\pipe\\zlt", 1},
    // Files.
    {"C:\\settings\\ZLTlang.ini", 0},
    {"C:\\pipe\\ZLTlang.ini", 0},
    {"\\\\server\\share\\ZLTlang.ini", 0},
    {"\\\\server\\share\\pipe\\ZLTlang.ini", 0},
    {"\\\\server\\pipes\\ZLTlang.ini", 0},
    {"\\\\server\\mailslots\\x.ini", 0},
    {"\\\\pipe\\share\\x.ini", 0},
    {"\\\\?\\C:\\settings\\ZLTlang.ini", 0},
    {"\\\\?\\UNC\\server\\share\\ZLTlang.ini", 0},
    {"\\??\\C:\\x.ini", 0},
    {"\\pipe\\x.ini", 0},
    {"pipe\\x.ini", 0},
    {"ZLTlang.ini", 0},
    {"", 0},
};

TEST(DeviceNames, EverySpellingOfAPipeOrMailslotIsRefused) {
    for (const Spelling& s : kSpellings) {
        EXPECT_EQ(IsDeviceName(s.name), s.device) << s.name;
        const std::u16string wide(s.name, s.name + std::char_traits<char>::length(s.name));
        EXPECT_EQ(IsDeviceName(wide.c_str()), s.device) << s.name << " (UTF-16)";
    }
    EXPECT_EQ(IsDeviceName(static_cast<const char*>(nullptr)), 0);
}

}  // namespace
