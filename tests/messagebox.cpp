// The diagnostic message: the override path in force, as text and caption.
// Windows shows a message box (read and closed here by a hook); Linux writes
// the text as one line to standard error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "test_support.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

struct Shown {
    int result = -1;
    int boxes = 0;
    std::string text;
    std::string caption;
};

#ifdef _WIN32
Shown g_shown;
HHOOK g_hook = nullptr;

// Reads a dialog box as soon as it is activated, then presses its OK button.
LRESULT CALLBACK WatchBoxes(int code, WPARAM wParam, LPARAM lParam) {
    HWND box = reinterpret_cast<HWND>(wParam);
    char windowClass[16] = "";
    // Wine also reports an activation of no window when the box goes.
    if (code == HCBT_ACTIVATE && box && GetClassNameA(box, windowClass, sizeof windowClass) &&
        std::strcmp(windowClass, "#32770") == 0) {
        std::vector<char> text(4096);
        GetWindowTextA(box, text.data(), static_cast<int>(text.size()));
        g_shown.caption = text.data();
        text[0] = 0;
        GetDlgItemTextA(box, 0xFFFF, text.data(), static_cast<int>(text.size()));
        g_shown.text = text.data();
        ++g_shown.boxes;
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    }
    return CallNextHookEx(g_hook, code, wParam, lParam);
}

// The Wine prefix's default desktop may have been started by a program
// without a display; a desktop of our own takes this process's display.
bool UseOwnDesktop() {
    std::string name = "zlt-messagebox-" + std::to_string(GetCurrentProcessId());
    HDESK desktop = CreateDesktopA(name.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    return desktop && SetThreadDesktop(desktop);
}

Shown Show() {
    static const bool ownDesktop = UseOwnDesktop();
    EXPECT_TRUE(ownDesktop);
    g_shown = Shown();
    g_hook = SetWindowsHookExA(WH_CBT, WatchBoxes, nullptr, GetCurrentThreadId());
    EXPECT_NE(g_hook, nullptr);
    g_shown.result = ShowZLTlagIniFile();
    UnhookWindowsHookEx(g_hook);
    return g_shown;
}
#else
// Everything written to file descriptor 2 while the message is shown.
Shown Show() {
    Shown shown;
    TempDir dir;
    std::string file = dir.File("stderr.txt");
    fflush(stderr);
    int saved = dup(2);
    FILE* capture = fopen(file.c_str(), "wb");
    EXPECT_NE(capture, nullptr);
    dup2(fileno(capture), 2);
    shown.result = ShowZLTlagIniFile();
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    fclose(capture);
    std::string written = ReadText(file);
    shown.boxes = static_cast<int>(std::count(written.begin(), written.end(), '\n'));
    if (!written.empty() && written.back() == '\n') written.pop_back();
    shown.text = shown.caption = written;
    return shown;
}
#endif

class MessageTest : public ::testing::Test {
protected:
    void SetUp() override { ResetSharedSettings(); }
    void TearDown() override { ResetSharedSettings(); }
};

TEST_F(MessageTest, ShowsTheOverrideInForce) {
    struct Row {
        int32_t flag;
        std::string stored;
        std::string shown;
    };
    const std::string longest = "C:\\" + std::string(1477, 'p') + ".ini";
    const std::vector<Row> rows = {
        {0, "", ""},
        {1, "D:\\Tools\\Bin\\other.ini", "D:\\Tools\\Bin\\other.ini"},
        {1, longest, longest},
        {2, "D:\\Tools\\Bin\\other.ini", ""},
        {0, "D:\\Tools\\Bin\\other.ini", ""},
    };
    ASSERT_EQ(longest.size(), 1484u);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.flag) + " " + row.stored.substr(0, 40));
        SharedSettings* shared = PlatformSharedSettings();
        std::memcpy(shared->overridePath, row.stored.c_str(), row.stored.size() + 1);
        shared->overrideSet = row.flag;
        Shown shown = Show();
        EXPECT_EQ(shown.result, 1);
        EXPECT_EQ(shown.boxes, 1);
        EXPECT_EQ(shown.text, row.shown);
        EXPECT_EQ(shown.caption, row.shown);
    }
}

// Through the export that sets it: a loaded file is shown, a failed one withdrawn.
TEST_F(MessageTest, FollowsSetInitZLTlagIniFile) {
    TempDir dir;
    WriteText(dir.File("settings.ini"), SettingsText({{"English", "0x0409", "1252"}}));
    std::string good = NativePath(dir.File("settings.ini"));
    std::string missing = NativePath(dir.File("missing.ini"));
    uint32_t index = InitializeZLTlagTls();
    ASSERT_NE(index, ZLTLANG_NO_INDEX);

    ASSERT_EQ(SetInitZLTlagIniFile(index, good.c_str()), 1);
    Shown shown = Show();
    EXPECT_EQ(shown.text, good);
    EXPECT_EQ(shown.caption, good);

    ASSERT_EQ(SetInitZLTlagIniFile(index, missing.c_str()), 0);
    shown = Show();
    EXPECT_EQ(shown.result, 1);
    EXPECT_EQ(shown.text, "");
    EXPECT_EQ(shown.caption, "");
    UnInitializeZLTlagTls(index);
}

}  // namespace
