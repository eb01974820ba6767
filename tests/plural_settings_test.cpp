// Plural rules from the settings file: a PLURAL value of up to 4 KiB is read
// whole, a longer one is never taken as the rule it starts with, and a
// context parses the rules of the languages it makes active only.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "context_fixture.h"
#include "plural_lookup.h"
#include "test_support.h"

namespace {

// The settings of languages 0x0400 + k, each with the PLURAL value given
// (none where it is empty), the first the default.
std::string WithRules(const std::vector<std::string>& rules) {
    std::string text = "[main]\nNumberLangs=" + std::to_string(rules.size()) + "\nDefaultLanguage=0\n";
    for (size_t k = 0; k < rules.size(); ++k) {
        char section[160];
        snprintf(section, sizeof section, "[Lang%03zu]\nNAME=L%zu\nID=0x%04zX\nACP=1252\n", k, k, 0x400 + k);
        text += section;
        if (!rules[k].empty()) text += "PLURAL=" + rules[k] + "\n";
    }
    return text;
}

// A rule in Plural-Forms notation with blanks before its ";" up to size bytes.
std::string Padded(const std::string& rule, size_t size) {
    std::string padded = rule;
    if (padded.size() + 1 < size) padded.append(size - 1 - padded.size(), ' ');
    return padded + ";";
}

class PluralSettings : public ContextFixture {
protected:
    // The form the active language gives count.
    uint32_t Form(uint64_t count) {
        uint32_t id = 0;
        EXPECT_EQ(PluralFormId(context, 100, static_cast<uint32_t>(count), &id), 1);
        return id - 100;
    }
};

// Breton's rule as CLDR gives it (360 bytes in this spelling), and the same
// arithmetic in C++.
const char kBreton[] =
    "nplurals=5; plural=(n % 10 == 1 && n % 100 != 11 && n % 100 != 71 && n % 100 != 91) ? 0 : "
    "((n % 10 == 2 && n % 100 != 12 && n % 100 != 72 && n % 100 != 92) ? 1 : "
    "((((n % 10 == 3 || n % 10 == 4) || n % 10 == 9) && (n % 100 < 10 || n % 100 > 19) && "
    "(n % 100 < 70 || n % 100 > 79) && (n % 100 < 90 || n % 100 > 99)) ? 2 : "
    "((n != 0 && n % 1000000 == 0) ? 3 : 4)));";
uint32_t Breton(uint64_t n) {
    if (n % 10 == 1 && n % 100 != 11 && n % 100 != 71 && n % 100 != 91) return 0;
    if (n % 10 == 2 && n % 100 != 12 && n % 100 != 72 && n % 100 != 92) return 1;
    if ((n % 10 == 3 || n % 10 == 4 || n % 10 == 9) && (n % 100 < 10 || n % 100 > 19) &&
        (n % 100 < 70 || n % 100 > 79) && (n % 100 < 90 || n % 100 > 99))
        return 2;
    return n != 0 && n % 1000000 == 0 ? 3 : 4;
}
uint32_t Default(uint64_t n) { return n != 1; }
// "n==0 ? 2 : n%10==1 ? 0 : 1", whose first 255 bytes, cut after "n", parse too.
uint32_t ZeroFirst(uint64_t n) { return n == 0 ? 2 : n % 10 == 1 ? 0 : 1; }
uint32_t Three(uint64_t n) { return n == 1 ? 0 : n == 2 ? 1 : 2; }

TEST_F(PluralSettings, RulesAreReadWholeUpTo4KiB) {
    struct Case {
        const char* what;
        std::string rule;
        std::function<uint32_t(uint64_t)> forms;
    };
    const std::string zeroFirst = "nplurals=3; plural=n==0 ? 2 : n" + std::string(230, ' ') + "%10==1 ? 0 : 1;";
    const std::string three = "nplurals=3; plural=n==1 ? 0 : n==2 ? 1 : 2";
    const std::vector<Case> cases = {
        {"Breton, 360 bytes", kBreton, Breton},
        {"264 bytes whose first 255 parse", zeroFirst, ZeroFirst},
        {"4096 bytes", Padded(three, 4096), Three},
        {"4097 bytes, which fill the buffer", Padded(three, 4097), Default},
        {"10000 bytes", Padded(three, 10000), Default},
        {"4096 bytes and a comment after them", Padded(three, 4096) + " // three forms", Default},
    };
    ASSERT_GT(sizeof kBreton, 256u);
    ASSERT_GT(zeroFirst.size(), 256u);
    std::vector<std::string> rules;
    for (const Case& c : cases) rules.push_back(c.rule);
    ASSERT_EQ(LoadSettings(WithRules(rules)), 1);
    for (size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(cases[k].what);
        ASSERT_EQ(SetActiveLanguage(index, static_cast<uint32_t>(0x400 + k)), 1);
        for (uint64_t n : {0, 1, 2, 3, 4, 5, 9, 11, 12, 21, 22, 71, 101, 1000000, 2000000})
            EXPECT_EQ(Form(n), cases[k].forms(n)) << "n = " << n;
    }
}

// A catalogue of many languages, each with a long rule: a context holds
// their names and the rules of the languages it made active, parsed when
// they became active, from the file as it then is.
TEST_F(PluralSettings, OnlyTheRulesOfActiveLanguagesAreParsed) {
    const int kLanguages = 2000;
    std::vector<std::string> rules(kLanguages, kBreton);
    rules[7] = "nplurals=3; plural=n==1 ? 0 : n==2 ? 1 : 2;";
    ASSERT_EQ(LoadSettings(WithRules(rules)), 1);
    // The record, the array, the names and the default language's rule.
    EXPECT_EQ(PlatformTestBlocksAllocated(), blocksBefore + 2 + kLanguages + 1);
    EXPECT_EQ(Form(3), Breton(3));
    ASSERT_EQ(SetActiveLanguage(index, 0x407), 1);
    EXPECT_EQ(PlatformTestBlocksAllocated(), blocksBefore + 2 + kLanguages + 2);
    EXPECT_EQ(Form(3), Three(3));
    EXPECT_EQ(Form(2), Three(2));
    ASSERT_EQ(SetActiveLanguage(index, 0x400), 1);
    ASSERT_EQ(SetActiveLanguage(index, 0x407), 1);
    EXPECT_EQ(PlatformTestBlocksAllocated(), blocksBefore + 2 + kLanguages + 2) << "a rule is parsed once";
    // A language first made active after its section changed its ID: not its
    // rule, but the built-in one of its own ID (none here: the default).
    std::string changed = WithRules(rules);
    changed.replace(changed.find("ID=0x0409"), 9, "ID=0x0999");
    WriteText(dir.File("settings.ini"), changed);
    ASSERT_EQ(SetActiveLanguage(index, 0x409), 1);
    EXPECT_EQ(Form(3), Default(3));
    EXPECT_EQ(Form(0), Default(0));
}

}  // namespace
