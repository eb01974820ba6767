// Unicode settings files: UTF-16LE with a byte-order mark, and UTF-8 with
// one. The table runs against GetPrivateProfileStringA/W and
// WritePrivateProfileStringA under Wine and against the Linux reader and
// writer natively, with the same expectations: the wide read gives the
// units, the ANSI read those units in the system's code page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

using namespace std::string_literals;

// A UTF-16LE file: the byte-order mark and the units of text, then extra bytes.
std::string Utf16File(const std::u16string& text, const std::string& extra = "") {
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes + extra;
}

// wide in the system's ANSI code page, as the platform converts it, cut to
// at most bytes bytes at a whole character.
std::string Ansi(const std::u16string& wide, size_t bytes) {
    const WString units = W(wide);
    std::vector<char> out(4 * units.size() + 1);
    const int written = PlatformConvertToCodePage(kSystemCodePage, units.c_str(), out.data(), int(out.size()));
    std::string text = written > 0 ? std::string(out.data()) : std::string();
    size_t kept = 0;
    while (kept < text.size()) {
        const size_t step = size_t(PlatformAnsiCharacterBytes(text.c_str() + kept));
        if (kept + step > bytes) break;
        kept += step;
    }
    return text.substr(0, kept);
}

std::u16string Units(const ZLTchar* text) {
    std::u16string out;
    for (; *text; ++text) out += static_cast<char16_t>(*text);
    return out;
}

std::u16string ReadWide(const std::string& file, const char* section, const char* key, unsigned capacity) {
    std::vector<ZLTchar> out(capacity + 8, ZLTchar('#'));
    const unsigned got = PlatformProfileReadWide(section, key, "fb", out.data(), capacity, file.c_str());
    EXPECT_EQ(out[capacity], ZLTchar('#')) << "written past the capacity";
    const std::u16string text = Units(out.data());
    EXPECT_EQ(got, text.size());
    return text;
}

std::string ReadAnsi(const std::string& file, const char* section, const char* key, unsigned capacity) {
    std::vector<char> out(capacity + 8, '#');
    const unsigned got = PlatformProfileRead(section, key, "fb", out.data(), capacity, file.c_str());
    EXPECT_EQ(out[capacity], '#') << "written past the capacity";
    const std::string text(out.data());
    EXPECT_EQ(got, text.size());
    return text;
}

class UnicodeProfileTest : public ::testing::Test {
protected:
    // Every file gets a name of its own: Wine keeps recently read files cached.
    std::string NewFile(const std::string& bytes) {
        std::string file = dir_.File("settings" + std::to_string(++files_) + ".ini");
        WriteText(file, bytes);
        return file;
    }
    TempDir dir_;
    int files_ = 0;
};

struct ReadCase {
    const char* what;
    std::string bytes;
    const char* section;
    const char* key;
    unsigned capacity;
    std::u16string wide;  // what the wide read gives
    const char* ansi;     // what the ANSI read gives; null: wide in the system's code page
};

const ReadCase kReadCases[] = {
    {"UTF-16, a Cyrillic value", Utf16File(u"[main]\r\nNAME=Русский\r\n"), "main", "NAME", 256, u"Русский", nullptr},
    {"UTF-16, Arabic and Japanese", Utf16File(u"[a]\r\nx=العربية\r\n[j]\r\nx=日本語\r\n"), "j", "x", 256, u"日本語",
     nullptr},
    {"UTF-16, names ignore case, blanks go", Utf16File(u"  [ Lang001 ]  \r\n\t name =  Ελληνικά \t\r\n"),
     "LANG001", "NAME", 256, u"Ελληνικά", nullptr},
    {"UTF-16, LF and CR alone", Utf16File(u"[s]\nk=a\rj=Deutsch\n"), "s", "j", 256, u"Deutsch", nullptr},
    {"UTF-16, quotes go", Utf16File(u"[s]\r\nk=\"Ελληνικά\"\r\n"), "s", "k", 256, u"Ελληνικά", nullptr},
    {"UTF-16, a comment stays", Utf16File(u"[s]\r\nk=Deutsch // German\r\n"), "s", "k", 256, u"Deutsch // German",
     nullptr},
    {"UTF-16, a pair outside the BMP", Utf16File(u"[s]\r\nk=a\U0001F600b\r\n"), "s", "k", 256, u"a\U0001F600b",
     nullptr},
    {"UTF-16, a lone surrogate", Utf16File(u"[s]\r\nk=a\xD800z\r\n"), "s", "k", 256, u"a\xD800z", "a?z"},
    {"UTF-16, a NUL unit ends the value", Utf16File(u"[s]\r\nk=ab\0cd\r\n"s), "s", "k", 256, u"ab", nullptr},
    {"UTF-16, units with a zero byte", Utf16File(u"[s]\r\nk=\u0100\u0200\r\n"), "s", "k", 256, u"\u0100\u0200",
     nullptr},
#ifndef _WIN32
    // Dropped by the Linux reader; Wine reads it with a byte from past the
    // file's end.
    {"UTF-16, an odd last byte", Utf16File(u"[s]\r\nk=v", "A"), "s", "k", 256, u"v", nullptr},
#endif
    {"UTF-16, missing key", Utf16File(u"[s]\r\nj=v\r\n"), "s", "k", 256, u"fb", nullptr},
    {"UTF-16, the mark alone", Utf16File(u""), "s", "k", 256, u"fb", nullptr},
    {"UTF-16, cut to capacity", Utf16File(u"[s]\r\nk=Русский\r\n"), "s", "k", 4, u"Рус", nullptr},
    {"UTF-16, keys before any section", Utf16File(u"k=Deutsch\r\n[s]\r\n"), "", "k", 256, u"Deutsch", nullptr},
    {"UTF-8 with a mark, exact for the wide read", "\xEF\xBB\xBF[s]\r\nk=日本語\r\n", "s", "k", 256, u"日本語",
     nullptr},
    {"UTF-8 with a mark, no UTF-8", "\xEF\xBB\xBF[s]\r\nk=a\xFFz\r\n", "s", "k", 256, u"a\xFFFDz", "a?z"},
    {"no mark, ASCII", "[s]\r\nk=Deutsch\r\n", "s", "k", 256, u"Deutsch", nullptr},
};

// Alone, and within a session that parses each file once for many reads.
TEST_F(UnicodeProfileTest, ReadsLikeWindows) {
    for (bool session : {false, true}) {
        if (session) PlatformProfileSessionBegin();
        for (const ReadCase& c : kReadCases) {
            SCOPED_TRACE(std::string(c.what) + (session ? ", in a session" : ""));
            const std::string file = NewFile(c.bytes);
            EXPECT_EQ(Utf8(ReadWide(file, c.section, c.key, c.capacity)), Utf8(c.wide));
            const std::string ansi = c.ansi ? std::string(c.ansi) : Ansi(c.wide, c.capacity - 1);
            EXPECT_EQ(ReadAnsi(file, c.section, c.key, c.capacity), ansi);
        }
        if (session) PlatformProfileSessionEnd();
    }
}

TEST_F(UnicodeProfileTest, WideReadOfAMissingFileGivesTheFallback) {
    EXPECT_EQ(Utf8(ReadWide(dir_.File("none.ini"), "s", "k", 256)), "fb");
    EXPECT_EQ(Utf8(ReadWide(dir_.File("none.ini"), "s", "k", 2)), "f");
}

// A write keeps a UTF-16 file UTF-16, and every other value as it was.
TEST_F(UnicodeProfileTest, WritesKeepTheFileUtf16) {
    struct Case {
        const char* what;
        const char* section;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"replaces a value", "main", "DefaultLanguage", "1"},
        {"adds a key", "main", "Added", "7"},
        {"adds a section", "New", "k", "v"},
    };
    const std::u16string text = u"[main]\r\nNumberLangs=2\r\nDefaultLanguage=0\r\n[Lang000]\r\nNAME=Русский\r\n"
                                u"[Lang001]\r\nNAME=日本語 // \U0001F600\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = NewFile(Utf16File(text));
        ASSERT_EQ(PlatformProfileWrite(c.section, c.key, c.value, file.c_str()), 1);
        const std::string bytes = ReadText(file);
        ASSERT_GE(bytes.size(), 2u);
        EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
        EXPECT_EQ(Utf8(ReadWide(file, c.section, c.key, 256)), c.value);
        EXPECT_EQ(Utf8(ReadWide(file, "Lang000", "NAME", 256)), "Русский");
        EXPECT_EQ(Utf8(ReadWide(file, "Lang001", "NAME", 256)), "日本語 // \xF0\x9F\x98\x80");
        EXPECT_EQ(Utf8(ReadWide(file, "main", "NumberLangs", 256)), "2");
    }
}

#ifndef _WIN32
// The Linux writer keeps every unit it does not change, a lone surrogate
// and an odd last byte among them; the value goes in as UTF-16.
TEST_F(UnicodeProfileTest, LinuxWriteChangesOnlyTheValue) {
    struct Case {
        const char* what;
        std::string before;
        const char* section;
        const char* key;
        const char* value;
        std::string after;
    };
    const Case cases[] = {
        {"a value replaced", Utf16File(u"[main]\r\nDefaultLanguage=0 // x\r\nz=a\xDC00\r\n", "Q"), "main",
         "DefaultLanguage", "12", Utf16File(u"[main]\r\nDefaultLanguage=12\r\nz=a\xDC00\r\n", "Q")},
        {"a key added with the file's line break", Utf16File(u"[s]\nk=\U0001F600\n"), "s", "n", "Ω",
         Utf16File(u"[s]\nk=\U0001F600\nn=Ω\n")},
        {"the mark alone", Utf16File(u""), "s", "k", "v", Utf16File(u"[s]\nk=v\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = NewFile(c.before);
        ASSERT_EQ(PlatformProfileWrite(c.section, c.key, c.value, file.c_str()), 1);
        EXPECT_EQ(ReadText(file), c.after);
    }
    // A file with a second link is rewritten in place: both names see the
    // new value, and the file stays UTF-16.
    {
        const std::string file = NewFile(Utf16File(u"[s]\r\nk=0\r\nn=Ελληνικά\r\n"));
        const std::string link = file + ".link";
        ASSERT_EQ(::link(file.c_str(), link.c_str()), 0);
        ASSERT_EQ(PlatformProfileWrite("s", "k", "1", file.c_str()), 1);
        EXPECT_EQ(ReadText(file), Utf16File(u"[s]\r\nk=1\r\nn=Ελληνικά\r\n"));
        EXPECT_EQ(ReadText(link), ReadText(file));
    }
    // What has no UTF-16 form is refused, and the file stays as it was.
    const std::string before = Utf16File(u"[s]\r\nk=0\r\n");
    struct Refused {
        const char* section;
        const char* key;
        const char* value;
    };
    for (const Refused& r : {Refused{"s", "k", "a\xFFz"}, Refused{"s", "k", "\xED\xA0\x80"},
                             Refused{"s\xC0", "k", "1"}, Refused{"s", "k\x80", "1"}}) {
        const std::string file = NewFile(before);
        EXPECT_EQ(PlatformProfileWrite(r.section, r.key, r.value, file.c_str()), 0);
        EXPECT_EQ(ReadText(file), before);
    }
}
#endif

}  // namespace
