// What the answers file holds besides the one-unit texts: texts of several
// units in several code pages, each converted into every capacity from 0 to
// kLargestCut and into kRoomy bytes. Shared by the Windows program that
// records the answers and the Linux side that compares with them.
#ifndef ZLTLANG_CODEPAGE_CASES_H
#define ZLTLANG_CODEPAGE_CASES_H

#include <cstdint>
#include <string>
#include <vector>

namespace codepage_cases {

const int kDestinationSize = 64;
const unsigned char kUntouched = 0xCC;
const int kLargestCut = 12;
const int kRoomy = kDestinationSize;

inline const std::vector<int>& CodePages() {
    static const std::vector<int> pages = {437, 874, 932, 936, 949, 950, 1251, 1252, 28597, 65001};
    return pages;
}

// Converted up to their first zero unit, as a zero-terminated text is.
inline const std::vector<std::u16string>& Texts() {
    static const std::vector<std::u16string> texts = {
        u"",
        u"A\U0001F600B",          // a surrogate pair
        u"\U0001F600\U0001F601",  // two pairs
        u"A\xD83D"
        u"B",  // lone high surrogate
        u"A\xDE00"
        u"B",         // lone low surrogate
        u"AB\xD83D",  // high surrogate before the terminator
        u"\xDE00\xD83D"
        u"A",                         // a pair in the wrong order
        u"\xD83D\xD83D\xDE00",        // high, then a pair
        std::u16string(u"A\0B", 3),   // a zero unit ends the text
        u"A\u65E5\u672C\uFF76",       // Japanese, half-width katakana
        u"\u4E2D\u6587A\u20AC",       // Chinese, euro sign
        u"\uD55C\uAD6DA",             // Korean
        u"\u0100\uFF21\u00E9\u00A2",  // best-fit mappings in several code pages
        u"\uE000\uE001A\uF8FF",       // private use
        u"e\u0301\u00E9",             // a combining mark, a precomposed letter
        u"A\u00E9\u20AC\U0001F600",   // one to four bytes in UTF-8
        u"\uFEFF\uFFFE\uFFFFA",       // byte-order mark, noncharacters
    };
    return texts;
}

// Capacities of each (code page, text): 0 to kLargestCut, then kRoomy.
inline std::vector<int> Capacities() {
    std::vector<int> capacities;
    for (int c = 0; c <= kLargestCut; ++c) capacities.push_back(c);
    capacities.push_back(kRoomy);
    return capacities;
}

}  // namespace codepage_cases

#endif
