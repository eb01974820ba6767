// The Linux converter gives the bytes WideCharToMultiByte gives: every code
// unit of every code page as a one-unit text, and texts of several units
// into every capacity, against the answers windows_answers.exe recorded
// under Wine (ZLT_WINDOWS_ANSWERS names the file).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "answers.h"
#include "cases.h"
#include "support/codepage_list.h"
#include "test_support.h"

namespace {

// Checks PlatformConvertToCodePage against recorded answers, first with each code unit from 1 to
// 0xFFFF alone, then with longer texts at a range of capacities. Windows() reads the answers file
// once and hands the same object to each test, adding a failure at every call when the read
// failed. Recorded cases are matched by position alone, so the loops of the last test must nest in
// the order of the recording: code page, text, capacity. Mismatches are all counted, but only the
// first few are printed.
const codepage_answers::Answers& Windows() {
    static codepage_answers::Answers answers;
    static std::string error;
    // Runs the lambda once. It fills the two statics above, which must therefore be declared
    // before it.
    static const int read = [] {
        const char* path = std::getenv("ZLT_WINDOWS_ANSWERS");
        if (!path) {
            error = "ZLT_WINDOWS_ANSWERS is not set";
            return 0;
        }
        return codepage_answers::Read(path, &answers, &error);
    }();
    if (!read) ADD_FAILURE() << error;
    return answers;
}

std::string Bytes(const unsigned char* bytes, int length) {
    std::string out;
    // Two digits, a space and the terminator: 0x4F becomes "4F ".
    char hex[4];
    for (int i = 0; i < length; ++i) {
        std::snprintf(hex, sizeof hex, "%02X ", bytes[i]);
        out += hex;
    }
    return out;
}

std::vector<int> ComparedCodePages() {
    std::vector<int> pages;
    for (const CodePageInfo& info : kCodePageList) pages.push_back(info.codePage);
    pages.push_back(kUtf8CodePage);
    return pages;
}

TEST(WindowsAnswers, WindowsKnowsEveryCodePageOfTheList) {
    for (int codePage : ComparedCodePages()) EXPECT_EQ(Windows().units.count(codePage), 1u) << codePage;
}

TEST(WindowsAnswers, EveryCodeUnitOfEveryCodePage) {
    for (int codePage : ComparedCodePages()) {
        auto found = Windows().units.find(codePage);
        if (found == Windows().units.end()) continue;  // reported above
        int wrong = 0;
        // Unit 0 would be the terminator and so an empty text. The counter is wider than 16 bits,
        // as a 16-bit one would never reach 0x10000.
        for (uint32_t unit = 1; unit < 0x10000; ++unit) {
            const codepage_answers::UnitAnswer& answer = found->second[unit];
            const ZLTchar text[] = {static_cast<ZLTchar>(unit), 0};
            unsigned char out[8] = {0};
            const int written = PlatformConvertToCodePage(codePage, text, reinterpret_cast<char*>(out), sizeof out);
            // The converter counts the terminator and the record does not: a recorded length of 2
            // expects 3, that is two bytes and a zero. For lengths below 3 that zero comes from
            // the record's unused bytes. A recorded failure expects 0 and compares no bytes.
            const int expected = answer[0] == codepage_answers::kFailed ? 0 : answer[0] + 1;
            unsigned char bytes[4] = {answer[1], answer[2], answer[3], 0};
            if (written == expected && Bytes(out, written) == Bytes(bytes, expected)) continue;
            if (++wrong <= 5) {
                char unitName[8];
                std::snprintf(unitName, sizeof unitName, "%04X", unit);
                ADD_FAILURE() << "code page " << codePage << ", U+" << unitName << ": Windows "
                              << Bytes(bytes, expected) << "(" << expected << "), Linux " << Bytes(out, written) << "("
                              << written << ")";
            }
        }
        EXPECT_EQ(wrong, 0) << "code units converted otherwise than on Windows in code page " << codePage;
    }
}

TEST(WindowsAnswers, TextsOfSeveralUnitsIntoEveryCapacity) {
    const std::vector<int> capacities = codepage_cases::Capacities();
    const size_t count = codepage_cases::CodePages().size() * codepage_cases::Texts().size() * capacities.size();
    // Must stop the test on a mismatch, since the loops index the recorded cases without a further
    // check.
    ASSERT_EQ(Windows().cases.size(), count);
    size_t next = 0;
    int wrong = 0;
    for (int codePage : codepage_cases::CodePages()) {
        for (size_t t = 0; t < codepage_cases::Texts().size(); ++t) {
            WString text = W(codepage_cases::Texts()[t]);
            for (int capacity : capacities) {
                const codepage_answers::CaseAnswer& windows = Windows().cases[next++];
                // The whole buffer is compared, so a byte changed past the capacity or after the
                // result shows up against the filler.
                std::vector<unsigned char> out(codepage_cases::kDestinationSize, codepage_cases::kUntouched);
                const int result =
                    PlatformConvertToCodePage(codePage, text.c_str(), reinterpret_cast<char*>(out.data()), capacity);
                if (result == windows.result && out == windows.destination) continue;
                if (++wrong <= 10) {
                    ADD_FAILURE() << "code page " << codePage << ", text " << t << ", capacity " << capacity
                                  << ": Windows " << windows.result << " " << Bytes(windows.destination.data(), 16)
                                  << "..., Linux " << result << " " << Bytes(out.data(), 16) << "...";
                }
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
