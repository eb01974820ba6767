// Conversion from UTF-16 to code pages. The shared table holds what Windows'
// WideCharToMultiByte produces; under Wine the table checks that call, natively
// it checks our own converter against the same bytes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform_text.h"
#ifndef _WIN32
#include "platform/posix/codepage.h"
#endif
#include "cpu_paths.h"
#include "support/codepage_list.h"
#include "test_support.h"

namespace {

const unsigned char kUntouched = 0xCC;
const int kDestinationSize = 32;

struct ConversionCase {
    const char* name;
    int codePage;
    std::u16string text;
    int capacity;
    int expected;                // the result
    std::vector<uint8_t> bytes;  // the destination's first bytes afterwards; the rest stays untouched
};

void PrintTo(const ConversionCase& c, std::ostream* out) { *out << c.name; }

const std::vector<ConversionCase>& SharedCases() {
    static const std::vector<ConversionCase> cases = {
        // Characters the code page holds.
        {"Ascii1252", 1252, u"Hello", 16, 6, {'H', 'e', 'l', 'l', 'o', 0}},
        {"EAcute1252", 1252, u"\u00E9", 8, 2, {0xE9, 0}},
        {"Latin1252", 1252, u"\u00C4\u00D6\u00DC\u00DF\u00F1\u00A9", 16, 7, {0xC4, 0xD6, 0xDC, 0xDF, 0xF1, 0xA9, 0}},
        {"WindowsOnly1252", 1252, u"\u20AC\u0152\u2122", 8, 4, {0x80, 0x8C, 0x99, 0}},
        {"UndefinedByte1252", 1252, u"\u0081\u009D", 8, 3, {0x81, 0x9D, 0}},
        {"Cyrillic1251", 1251, u"\u041F\u0440\u0438\u0432\u0435\u0442", 16, 7, {0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2, 0}},
        {"Cyrillic866", 866, u"\u041F\u0440\u0438\u0432\u0435\u0442", 16, 7, {0x8F, 0xE0, 0xA8, 0xA2, 0xA5, 0xE2, 0}},
        {"Cyrillic20866",
         20866,
         u"\u041F\u0440\u0438\u0432\u0435\u0442",
         16,
         7,
         {0xF0, 0xD2, 0xC9, 0xD7, 0xC5, 0xD4, 0}},
        {"Ukrainian21866", 21866, u"\u045E\u0456\u0404", 8, 4, {0xAE, 0xA6, 0xB4, 0}},
        {"Greek1253", 1253, u"\u0395\u03BB\u03BB\u03AC\u03B4\u03B1", 16, 7, {0xC5, 0xEB, 0xEB, 0xDC, 0xE4, 0xE1, 0}},
        {"Hebrew1255", 1255, u"\u05E9\u05DC\u05D5\u05DD\u05BA", 16, 6, {0xF9, 0xEC, 0xE5, 0xED, 0xCA, 0}},
        {"Greek28597Edition1987", 28597, u"\u02BD\u02BC\u20AC", 8, 4, {0xA1, 0xA2, '?', 0}},
        {"Overline28598", 28598, u"\u203E\u00AF", 8, 3, {0xAF, '?', 0}},
        {"Thai874",
         874,
         u"\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22",
         16,
         8,
         {0xC0, 0xD2, 0xC9, 0xD2, 0xE4, 0xB7, 0xC2, 0}},
        {"HalfWidthKatakana932", 932, u"\uFF76\uFF80\uFF76\uFF85", 8, 5, {0xB6, 0xC0, 0xB6, 0xC5, 0}},
        {"Kanji932", 932, u"A\u65E5\u672C\u8A9E", 16, 8, {'A', 0x93, 0xFA, 0x96, 0x7B, 0x8C, 0xEA, 0}},
        // Characters with two byte sequences: the one Windows picks.
        {"Duplicates932", 932, u"\u2252\u7E8A\u2170\\", 16, 8, {0x81, 0xE0, 0xFA, 0x5C, 0xFA, 0x40, 0x5C, 0}},
        {"Chinese936", 936, u"\u4E2D\u6587\u20AC", 16, 6, {0xD6, 0xD0, 0xCE, 0xC4, 0x80, 0}},
        {"Chinese950", 950, u"\u4E2D\u6587", 16, 5, {0xA4, 0xA4, 0xA4, 0xE5, 0}},
        {"Duplicates950", 950, u"\u5341\u2550\u256D", 16, 7, {0xA4, 0x51, 0xF9, 0xF9, 0xA2, 0x7E, 0}},
        {"Korean949", 949, u"\uD55C\uAD6D\uC5B4", 16, 7, {0xC7, 0xD1, 0xB1, 0xB9, 0xBE, 0xEE, 0}},
        {"Utf8", 65001, u"\u00E9\u20AC\U0001F600", 16, 10, {0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80, 0}},
        {"AsciiSystemCodePage", 0, u"Hello", 8, 6, {'H', 'e', 'l', 'l', 'o', 0}},

        // Best-fit mappings: characters the code page lacks, given as similar ones.
        {"MacronA1252", 1252, u"\u0100", 8, 2, {'A', 0}},
        {"FullWidthA1252", 1252, u"\uFF21", 8, 2, {'A', 0}},
        {"EAcute1251", 1251, u"\u00E9", 8, 2, {'e', 0}},
        {"Cent932", 932, u"\u00A2", 8, 3, {0x81, 0x91, 0}},
        {"CombiningAcute1252", 1252, u"e\u0301", 8, 3, {'e', 0xB4, 0}},
        // Private use: the user-defined areas of the East Asian code pages.
        {"PrivateUse936", 936, u"\uE000", 8, 3, {0xAA, 0xA1, 0}},
        {"PrivateUse932", 932, u"\uE000", 8, 3, {0xF0, 0x40, 0}},
        {"PrivateUse1252", 1252, u"\uE000", 8, 2, {'?', 0}},

        // Characters without a mapping become the default character.
        {"Cjk1252", 1252, u"\u4E2D", 8, 2, {'?', 0}},
        {"CyrillicAmongLatin1252", 1252, u"\u4E2D\u0416A", 8, 4, {'?', '?', 'A', 0}},
        {"Euro437", 437, u"\u20AC", 8, 2, {'?', 0}},
        {"PairIn1252", 1252, u"\U0001F600", 8, 3, {'?', '?', 0}},
        {"PairIn932", 932, u"\U0001F600", 8, 3, {'?', '?', 0}},
        {"UnpairedHigh1252",
         1252,
         u"\xD83D"
         u"A",
         8,
         3,
         {'?', 'A', 0}},
        {"UnpairedLow1252",
         1252,
         u"\xDE00"
         u"A",
         8,
         3,
         {'?', 'A', 0}},
        {"UnpairedHighUtf8", 65001, u"A\xD83D", 8, 5, {'A', 0xEF, 0xBF, 0xBD, 0}},
        {"UnpairedHighBeforeLetterUtf8",
         65001,
         u"\xD83D"
         u"A",
         8,
         5,
         {0xEF, 0xBF, 0xBD, 'A', 0}},
        {"UnpairedLowUtf8", 65001, u"\xDE00", 8, 4, {0xEF, 0xBF, 0xBD, 0}},
        {"SwappedPairUtf8", 65001, u"\xDE00\xD83D", 8, 7, {0xEF, 0xBF, 0xBD, 0xEF, 0xBF, 0xBD, 0}},

        // Destinations: exactly fitting, too small (whole characters that fit
        // stay), and capacity 0, which only measures.
        {"Fits1252", 1252, u"abc", 4, 4, {'a', 'b', 'c', 0}},
        {"OneShort1252", 1252, u"abc", 3, 0, {'a', 'b', 'c'}},
        {"CapacityOne1252", 1252, u"abc", 1, 0, {'a'}},
        {"Measure1252", 1252, u"abc", 0, 4, {}},
        {"MeasureDefaultChars1252", 1252, u"\u4E2D\u4E2D", 0, 3, {}},
        {"Fits932", 932, u"A\u65E5", 4, 4, {'A', 0x93, 0xFA, 0}},
        {"OneShort932", 932, u"A\u65E5", 3, 0, {'A', 0x93, 0xFA}},
        {"HalfACharacter932", 932, u"A\u65E5", 2, 0, {'A'}},
        {"Measure932", 932, u"A\u65E5\uFF76", 0, 5, {}},
        {"FitsUtf8", 65001, u"A\u20AC", 5, 5, {'A', 0xE2, 0x82, 0xAC, 0}},
        {"OneShortUtf8", 65001, u"A\u20AC", 4, 0, {'A', 0xE2, 0x82, 0xAC}},
        {"PartOfACharacterUtf8", 65001, u"A\u20AC", 3, 0, {'A'}},
        {"PartOfAPairUtf8", 65001, u"\U0001F600A", 5, 0, {0xF0, 0x9F, 0x98, 0x80, 'A'}},
        {"MeasureUtf8", 65001, u"\U0001F600", 0, 5, {}},
        {"NegativeCapacity", 1252, u"abc", -1, 0, {}},

        // Code pages the conversion does not know.
        {"Unknown12345", 12345, u"abc", 8, 0, {}},
        {"MeasureUnknown", 12345, u"abc", 0, 0, {}},
        {"NoCodePage28604", 28604, u"abc", 8, 0, {}},
        // Known to Windows, not to the Linux converter: refused on both.
        {"Ebcdic37", 37, u"abc", 8, 0, {}},
        {"Arabic708", 708, u"abc", 8, 0, {}},
        {"Johab1361", 1361, u"abc", 8, 0, {}},
        {"MacRoman10000", 10000, u"abc", 8, 0, {}},
        {"EucJp20932", 20932, u"abc", 8, 0, {}},
        {"MacCodePage2", 2, u"abc", 8, 0, {}},
        {"Symbol42", 42, u"abc", 8, 0, {}},
        {"Utf7", 65000, u"abc", 8, 0, {}},

        // The empty text still has its terminator.
        {"Empty1252", 1252, u"", 1, 1, {0}},
        {"EmptyMeasure1252", 1252, u"", 0, 1, {}},
        {"Empty932", 932, u"", 4, 1, {0}},
        {"EmptyUtf8", 65001, u"", 1, 1, {0}},
    };
    return cases;
}

// Converts c into a destination of kDestinationSize bytes prefilled with
// kUntouched; returns the result and leaves the destination in out.
int Convert(const ConversionCase& c, std::vector<uint8_t>* out) {
    out->assign(kDestinationSize, kUntouched);
    WString text = W(c.text);
    return PlatformConvertToCodePage(c.codePage, text.c_str(), reinterpret_cast<char*>(out->data()), c.capacity);
}

std::vector<uint8_t> Expected(const ConversionCase& c) {
    std::vector<uint8_t> expected(kDestinationSize, kUntouched);
    std::copy(c.bytes.begin(), c.bytes.end(), expected.begin());
    return expected;
}

// First in the file, so that the code pages are first used here, by 16
// threads at once.
TEST(CodePageConcurrency, SixteenThreadsConvertAlike) {
    const std::vector<ConversionCase>& cases = SharedCases();
    std::atomic<int> start{0};
    std::vector<std::vector<std::string>> failures(16);
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([&, t] {
            while (!start.load()) std::this_thread::yield();
            for (int round = 0; round < 50; ++round) {
                for (size_t i = 0; i < cases.size(); ++i) {
                    const ConversionCase& c = cases[(i + t * 7) % cases.size()];
                    std::vector<uint8_t> out;
                    int result = Convert(c, &out);
                    if (result != c.expected || out != Expected(c)) failures[t].push_back(c.name);
                }
            }
        });
    }
    start = 1;
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < 16; ++t) {
        if (failures[t].empty()) continue;
        ADD_FAILURE() << "thread " << t << ": " << failures[t].size() << " wrong conversions, first "
                      << failures[t].front();
    }
}

class SharedConversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(SharedConversion, GivesWhatWindowsGives) {
    const ConversionCase& c = GetParam();
    std::vector<uint8_t> out;
    EXPECT_EQ(Convert(c, &out), c.expected);
    EXPECT_EQ(out, Expected(c));
    if (c.capacity == 0) {
        // Measuring needs no destination at all.
        WString text = W(c.text);
        EXPECT_EQ(PlatformConvertToCodePage(c.codePage, text.c_str(), nullptr, 0), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SharedConversion, ::testing::ValuesIn(SharedCases()),
                         [](const ::testing::TestParamInfo<ConversionCase>& info) {
                             return std::string(info.param.name);
                         });

#ifndef _WIN32
// Where our converter knowingly differs from Windows.
const std::vector<ConversionCase>& NativeCases() {
    static const std::vector<ConversionCase> cases = {
        // The system code pages are UTF-8.
        {"SystemCodePageIsUtf8", 0, u"\u00E9", 8, 3, {0xC3, 0xA9, 0}},
        {"OemCodePageIsUtf8", 1, u"\u00E9", 8, 3, {0xC3, 0xA9, 0}},
        {"ThreadCodePageIsUtf8", 3, u"\u00E9", 8, 3, {0xC3, 0xA9, 0}},
    };
    return cases;
}

class NativeConversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(NativeConversion, DiffersFromWindowsAsDocumented) {
    const ConversionCase& c = GetParam();
    std::vector<uint8_t> out;
    EXPECT_EQ(Convert(c, &out), c.expected);
    EXPECT_EQ(out, Expected(c));
}

INSTANTIATE_TEST_SUITE_P(Cases, NativeConversion, ::testing::ValuesIn(NativeCases()),
                         [](const ::testing::TestParamInfo<ConversionCase>& info) {
                             return std::string(info.param.name);
                         });
#endif

// A long text converts to the bytes of its units converted one at a time,
// whichever units share a round of the converter: every unit in order, and
// ASCII mixed with the units of the first scripts (Latin, Greek, Cyrillic),
// long and short, and ASCII with a few other units at every place. A cut text
// writes nothing past the capacity.
TEST(SingleByteConversion, LongTextsConvertAsTheirUnitsDo) {
    std::vector<std::u16string> texts(2);
    for (uint32_t unit = 1; unit < 0x10000; ++unit)
        if (unit < 0xD800 || unit > 0xDFFF) texts[0] += static_cast<char16_t>(unit);
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (int k = 0; k < 20000; ++k)
        texts[1] += static_cast<char16_t>(next() % 3 == 0 ? 0x20 + next() % 0x5F : 0x80 + next() % 0x480);
    // Short texts, mixed and ASCII: the last units of each length, as a round of their own.
    std::u16string ascii;
    for (int k = 0; k < 140; ++k) ascii += static_cast<char16_t>(k % 7 == 0 ? u' ' : u'a' + k % 26);
    for (size_t n = 14; n <= 40; ++n) {
        texts.push_back(texts[1].substr(n * 7, n));
        texts.push_back(ascii.substr(n, n));
    }
    // ASCII with one, two or three other units, at every place of texts of 1
    // to 40 units and about the ends of the 32-unit rounds up to 130: a round
    // where most units convert together and a few do not.
    const char16_t others[] = {u'\u00E9', u'\u0153', u'\u0416', u'\u2026', u'\u20AC', u'\u0451', u'\u0105'};
    const size_t kinds = sizeof others / sizeof others[0];
    std::vector<size_t> lengths;
    for (size_t n = 1; n <= 40; ++n) lengths.push_back(n);
    for (size_t n : {63, 64, 65, 95, 96, 97, 127, 128, 129, 130}) lengths.push_back(n);
    for (size_t n : lengths) {
        for (size_t at = 0; at < n; ++at) {
            const char16_t other = others[(n + at) % kinds];
            std::u16string one = ascii.substr(0, n);
            one[at] = other;
            texts.push_back(one);
            if (at + 3 < n) {
                one[at + 3] = others[(n + at + 1) % kinds];
                texts.push_back(one);
            }
            if (at + 67 < n) {
                one[at + 67] = others[(n + at + 2) % kinds];
                texts.push_back(one);
            }
        }
    }
    auto check = [&texts] {
        for (const CodePageInfo& info : kCodePageList) {
            if (info.doubleByte) continue;
            for (size_t t = 0; t < texts.size(); ++t) {
                const std::u16string& text = texts[t];
                std::string expected;
                for (char16_t unit : text) {
                    const ZLTchar one[1] = {static_cast<ZLTchar>(unit)};
                    char byte[1];
                    ASSERT_EQ(PlatformConvertUnitsToCodePage(info.codePage, one, 1, byte, 1), 1) << info.codePage;
                    expected += byte[0];
                }
                const int units = static_cast<int>(text.size());
                // Room behind the text beyond the converter's widest rounds, none of it written.
                const size_t behind = std::max<size_t>(text.size(), 128) + 16 - text.size();
                std::vector<char> out(text.size() + behind, '\x5A');
                const ZLTchar* units16 = reinterpret_cast<const ZLTchar*>(text.c_str());
                EXPECT_EQ(PlatformConvertUnitsToCodePage(info.codePage, units16, units, out.data(), units), units)
                    << info.codePage;
                EXPECT_EQ(std::string(out.data(), text.size()), expected)
                    << "code page " << info.codePage << ", text " << t;
                EXPECT_EQ(std::string(out.data() + text.size(), behind), std::string(behind, '\x5A')) << info.codePage;
                // As GetLanguageStringA converts them: terminated, cut where
                // the buffer is short, into a buffer that fits whole or has room.
                if (units <= 130) {
                    for (int size : {units, units + 1, units + 2}) {
                        std::vector<char> fitted(static_cast<size_t>(size) + 16, '\x5A');
                        EXPECT_EQ(PlatformConvertFitting(info.codePage, units16, units, fitted.data(), size), 1);
                        const size_t kept = static_cast<size_t>(std::min(units, size - 1));
                        EXPECT_EQ(std::string(fitted.data(), kept + 1), expected.substr(0, kept) + '\0')
                            << "code page " << info.codePage << ", text " << t << ", size " << size;
                        EXPECT_EQ(std::string(fitted.data() + kept + 1, fitted.size() - kept - 1),
                                  std::string(fitted.size() - kept - 1, '\x5A'))
                            << info.codePage;
                    }
                }
                if (units <= 13) continue;
                std::vector<char> cut(text.size(), '\x5A');
                const int capacity = units - 13;
                EXPECT_EQ(PlatformConvertUnitsToCodePage(info.codePage, units16, units, cut.data(), capacity), 0);
                EXPECT_EQ(std::string(cut.data() + capacity, 13), std::string(13, '\x5A')) << info.codePage;
            }
        }
    };
#ifndef _WIN32
    // With AVX-512 and AVX2 where the processor has them, and without.
    ForEachPath(kConvertPaths, [&](const char*) { check(); });
#else
    check();
#endif
}

// Texts of the double-byte code pages converted as GetLanguageStringA
// converts them, into every buffer size: rounds of double-byte characters
// only, of single bytes only, mixed ones, characters the page does not hold,
// pairs (each unit a default character, never cut apart) and lone
// surrogates, short and long. Each gives the longest prefix of whole characters whose bytes, unit by unit,
// fit beside the terminator, and writes nothing behind it.
TEST(DoubleByteConversion, FittingTextsAtEverySize) {
    struct Page {
        int codePage;
        std::u16string letters;  // double-byte characters of the page
    };
    const Page pages[] = {{932, u"\u3042\u65E5\u672C\u8A9E\u3001"},
                          {936, u"\u4E2D\u6587\u5B57\u3002"},
                          {949, u"\uD55C\uAD6D\uC5B4"},
                          {950, u"\u4E2D\u6587\u5B57"}};
    auto check = [&] {
        for (const Page& page : pages) {
            std::vector<std::u16string> texts;
            uint32_t seed = 99;
            auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
            for (size_t length : {7, 8, 9, 15, 16, 17, 31, 32, 33, 40, 70}) {
                std::u16string letters, ascii, mixed;
                for (size_t i = 0; i < length; ++i) {
                    letters.push_back(page.letters[next() % page.letters.size()]);
                    ascii.push_back(static_cast<char16_t>(u'a' + i % 26));
                    const uint32_t pick = next() % 10;
                    mixed.push_back(pick < 5    ? page.letters[pick % page.letters.size()]
                                    : pick < 7  ? u'x'
                                    : pick == 7 ? u'\u0E01'  // Thai: held by none of these pages
                                    : pick == 8 ? u'\xD83D'
                                                : u'\xDE00');
                }
                texts.push_back(letters);
                texts.push_back(ascii);
                texts.push_back(mixed);
                // A pair after 7 and after 15 characters.
                for (size_t at : {7, 15})
                    if (length > at + 1) texts.push_back(letters.substr(0, at) + u"\U0001F600" + letters.substr(at));
            }
            for (size_t t = 0; t < texts.size(); ++t) {
                const std::u16string& text = texts[t];
                const ZLTchar* units16 = reinterpret_cast<const ZLTchar*>(text.c_str());
                // Each unit's bytes, and the prefixes that end on a character.
                std::vector<std::string> bytes;
                for (size_t i = 0; i < text.size(); ++i) {
                    char one[4];
                    const int n = PlatformConvertUnitsToCodePage(page.codePage, units16 + i, 1, one, sizeof one);
                    ASSERT_GT(n, 0) << page.codePage;
                    bytes.emplace_back(one, static_cast<size_t>(n));
                }
                std::string whole;
                for (const std::string& b : bytes) whole += b;
                for (size_t size = 1; size <= whole.size() + 2; ++size) {
                    SCOPED_TRACE("code page " + std::to_string(page.codePage) + ", text " + std::to_string(t) +
                                 ", size " + std::to_string(size));
                    std::string expected;
                    size_t i = 0;
                    for (; i < text.size() && expected.size() + bytes[i].size() < size; ++i) expected += bytes[i];
                    if (i > 0 && i < text.size() && text[i - 1] >= 0xD800 && text[i - 1] <= 0xDBFF &&
                        text[i] >= 0xDC00 && text[i] <= 0xDFFF)
                        expected.resize(expected.size() - bytes[i - 1].size());
                    std::vector<char> out(size + 40, '\x5A');
                    ASSERT_EQ(PlatformConvertFitting(page.codePage, units16, static_cast<int>(text.size()), out.data(),
                                                     static_cast<int>(size)),
                              1);
                    ASSERT_EQ(std::string(out.data(), expected.size() + 1), expected + '\0');
                    ASSERT_EQ(std::string(out.data() + expected.size() + 1, out.size() - expected.size() - 1),
                              std::string(out.size() - expected.size() - 1, '\x5A'));
                }
            }
        }
    };
    check();
}

}  // namespace
