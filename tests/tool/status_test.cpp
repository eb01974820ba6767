// zltlang status: the numbers per language, and the page of --html as
// headless Chromium shows it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "test_support.h"
#include "tool_run.h"

namespace {

using StatusTest = ToolTest;

// Each row sets up one case. Row 2's source cell says that languages 1 and 2 were translated from
// "Save", but the base text is now "Save all", so both are stale. Row 4 has no base text. Rows 10
// to 12 are the forms of one plural message, of which German needs two and Russian three.
const char kTable[] =
    "id\tname\tplural\tmaxlen\tsource\tEnglish [0x0409]\tDeutsch [0x0407]\tРусский [0x0419]\n"
    "1\tIDS_OPEN\t\t6\t\tOpen\tDatei öffnen\tОткрыть\n"
    "2\tIDS_SAVE\t\t\t1,2:Save\tSave all\tAlle speichern\tСохранить\n"
    "3\tIDS_QUIT\t\t\t\tQuit\tBeenden\t\n"
    "4\tIDS_EMPTY\t\t\t\t\t\t\n"
    "10\tIDS_FILES\tIDS_FILES\t\t\tOne file\tEine Datei\t%d файл\n"
    "11\t\tIDS_FILES\t\t\t%d files\t%d Dateien\t%d файла\n"
    "12\t\tIDS_FILES\t\t\t\t\t\n";

// The four texts are rows 1, 2 and 3 and the plural message counted once. Translated, stale,
// untranslated and short of forms add up to four: 3+1+0+0 for German, 1+1+1+1 for Russian. Being
// over the limit is counted apart: "Открыть" has 7 units against 6 and still counts as translated.
TEST_F(StatusTest, CountsEachLanguagesTexts) {
    Write("t.tsv", kTable);
    const Result r = Run({"status", "t.tsv"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "t.tsv: 4 texts to translate from language 0 (English [0x0409])\n"
              "  1 Deutsch [0x0407]: 3 translated, 1 stale, 0 untranslated, 1 over their length limit, "
              "0 plural messages short of forms\n"
              "  2 Русский [0x0419]: 1 translated, 1 stale, 1 untranslated, 1 over their length limit, "
              "1 plural messages short of forms\n");
    EXPECT_EQ(Run({"status", "t.tsv", "--html", "t.tsv"}).status, 1) << "the page may not overwrite the table";
    EXPECT_EQ(ReadText(File("t.tsv")), kTable);
}

// Returns what the command wrote to standard output. Its exit status is not looked at, so a failed
// run shows up only as missing output or files in the caller's checks.
std::string Output(const std::string& command) {
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return text;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    pclose(pipe);
    return text;
}

// Width and height from a PNG file's header; 0 when it is none.
std::pair<unsigned, unsigned> PngSize(const std::string& bytes) {
    // A PNG starts with an 8-byte signature whose bytes 1 to 3 are "PNG", then the header chunk's
    // 4-byte length and 4-byte type. Width and height follow at 16 and 20, so 24 bytes are enough.
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
    auto u32 = [&](size_t at) {
        unsigned v = 0;
        // The numbers are big-endian: 00 00 03 20 gives 3 * 256 + 32 = 800. Without the cast,
        // bytes from 0x80 up could be sign-extended and spoil the higher bits.
        for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    return {u32(16), u32(20)};
}

TEST_F(StatusTest, TheHtmlPageStandsAloneAndShowsEveryList) {
    Write("t.tsv", kTable);
    ASSERT_EQ(Run({"status", "t.tsv", "--html", "status.html"}).status, 0);
    const std::string page = ReadText(File("status.html"));
    // Strings with which a page would run a script or load something from outside. This check
    // comes before the skip, so it also runs where Chromium is not installed.
    for (const char* external : {"<script", "src=", "href=", "url(", "@import", "<link"})
        EXPECT_EQ(page.find(external), std::string::npos) << external;
    if (!HaveProgram("chromium")) GTEST_SKIP() << "headless Chromium (Debian's chromium) is not installed";

    Write("blank.html", "<!DOCTYPE html>\n<html><body></body></html>\n");
    auto chromium = [&](const std::string& what, const std::string& page, const std::string& profile) {
        // Chromium refuses to start as root with its sandbox on, which is the usual case in
        // containers.
        const std::string sandbox = geteuid() == 0 ? " --no-sandbox" : "";
        // Each call gets its own profile directory, so no run meets the lock or state of another,
        // and timeout ends a browser that hangs.
        return "timeout 120 chromium --headless" + sandbox +
               " --disable-gpu --no-first-run --disable-background-networking --disable-component-update"
               " --disable-sync --user-data-dir='" +
               File(profile) + "' --window-size=800,600 " + what + " 'file://" + File(page) + "' 2>/dev/null";
    };
    Output(chromium("--screenshot='" + File("status.png") + "'", "status.html", "profile1"));
    Output(chromium("--screenshot='" + File("blank.png") + "'", "blank.html", "profile2"));
    const std::string shot = ReadText(File("status.png"));
    const std::string blank = ReadText(File("blank.png"));
    EXPECT_EQ(PngSize(shot), std::make_pair(800u, 600u));
    EXPECT_EQ(PngSize(blank), std::make_pair(800u, 600u));
    // The blank page at the same window size is the yardstick: an image that rendered nothing
    // would compress to about its size.
    EXPECT_GT(shot.size(), blank.size() + 5000) << "the page shows its headings, bars and numbers";

    // The dump is the tree after parsing, so the parts below must match Chromium's serialized
    // markup, such as tbody elements. The percentages are 3 of 4 and 1 of 4 texts.
    const std::string dom = Output(chromium("--dump-dom", "status.html", "profile3"));
    for (const char* part :
         {"<h2>1 Deutsch [0x0407]: 75.00% translated</h2>", "<h2>2 Русский [0x0419]: 25.00% translated</h2>",
          "<div class=\"translated\" style=\"width: 75.00%\"></div>", "<summary>1 text stale",
          "<td>2</td><td>IDS_SAVE</td><td>Save all</td><td>Alle speichern</td>",
          "<summary>1 text untranslated</summary><table><tbody><tr><th>id</th><th>name</th><th>base text</th></tr>"
          "<tr><td>3</td><td>IDS_QUIT</td><td>Quit</td></tr>",
          "<summary>1 text short of plural forms</summary>", "<td>10</td><td>IDS_FILES</td><td>One file</td>"})
        EXPECT_NE(dom.find(part), std::string::npos) << part << "\n" << dom;
}

}  // namespace
