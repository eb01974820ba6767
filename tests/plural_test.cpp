// Plural rules and the lookups by count. The rules' forms are gettext's: on
// Linux each rule of plural_forms.h (written by scripts/plural-forms.py) and a
// run of random rules are compared with glibc's ngettext on a catalogue that
// msgfmt built; everywhere (under Wine too) the evaluator, the built-in rules
// and the lookups are compared with plural_forms.h.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ZLTlang.hpp"
#include "plural_forms.h"
#include "plural_lookup.h"
#include "support/plural.h"
#include "test_support.h"

#ifndef _WIN32
#include <libintl.h>
#include <locale.h>
#endif

namespace {

uint32_t FormOf(const std::string& ruleText, uint64_t n, int* parsed = nullptr) {
    PluralRule rule;
    const int ok = PluralParse(ruleText.data(), ruleText.size(), &rule);
    if (parsed) *parsed = ok;
    return PluralForm(&rule, n);
}

TEST(PluralRule, Evaluation) {
    struct Case {
        const char* rule;
        int parses;
        uint32_t forms;
        uint64_t n;
        uint32_t form;
    };
    const std::vector<Case> cases = {
        {"nplurals=2; plural=n != 1;", 1, 2, 1, 0},
        {"nplurals=2; plural=n != 1;", 1, 2, 0, 1},
        {"nplurals=2; plural=(n > 1);", 1, 2, 1, 0},
        {"  nplurals= 3 ;plural= n%3 ;", 1, 3, 5, 2},
        {"nplurals =3; plural=n%3;", 0, 2, 5, 1},  // as gettext: "nplurals=" is not found
        {"plural=n%3; nplurals=3;", 1, 3, 5, 2},  // keys in either order
        // Precedence as in C: * before +, + before <, < before ==, == before &&, && before ||.
        {"nplurals=9; plural=1 + 2 * 3;", 1, 9, 0, 7},
        {"nplurals=9; plural=2 < 3 == 1;", 1, 9, 0, 1},
        {"nplurals=9; plural=0 || 1 && 0;", 1, 9, 0, 0},
        {"nplurals=9; plural=!n + 2;", 1, 9, 0, 3},
        {"nplurals=9; plural=8 - 3 - 2;", 1, 9, 0, 3},  // left-associative
        {"nplurals=9; plural=n ? 1 : n ? 2 : 3;", 1, 9, 0, 3},
        {"nplurals=9; plural=n == 1 ? 1 : 0 ? 2 : 4;", 1, 9, 7, 4},
        {"nplurals=9; plural=(n ? 0 : 1) ? 5 : 6;", 1, 9, 0, 5},
        // Unsigned: 1 - 2 is huge, not negative.
        {"nplurals=9; plural=n - 2 > 100;", 1, 9, 1, 1},
        {"nplurals=9; plural=(n * 4294967296) / 4294967296;", 1, 9, 3, 3},  // 64 bits
        // Division and remainder by zero give 0.
        {"nplurals=9; plural=5 / (n - n) + 3;", 1, 9, 4, 3},
        {"nplurals=9; plural=5 % 0 + 2;", 1, 9, 4, 2},
        // A form at or past nplurals is form 0.
        {"nplurals=3; plural=n;", 1, 3, 2, 2},
        {"nplurals=3; plural=n;", 1, 3, 3, 0},
        {"nplurals=1; plural=0;", 1, 1, 5, 0},
        // What does not parse is the default rule.
        {"", 0, 2, 1, 0},
        {"nplurals=2;", 0, 2, 5, 1},
        {"plural=n>1;", 0, 2, 5, 1},
        {"nplurals=0; plural=0;", 0, 2, 5, 1},
        {"nplurals=65; plural=0;", 0, 2, 5, 1},
        {"nplurals=x; plural=0;", 0, 2, 5, 1},
        {"nplurals=3; plural=n = 1;", 0, 2, 5, 1},
        {"nplurals=3; plural=n & 1;", 0, 2, 5, 1},
        {"nplurals=3; plural=(n;", 0, 2, 5, 1},
        {"nplurals=3; plural=n 1;", 0, 2, 5, 1},
        {"nplurals=3; plural=n ? 1;", 0, 2, 5, 1},
        {"nplurals=3; plural=;", 0, 2, 5, 1},
        {"nplurals=3; plural=-n;", 0, 2, 5, 1},
        {"nplurals=3; plural=N;", 0, 2, 5, 1},
        {"nplurals=3; plural=nn;", 0, 2, 5, 1},
        {"nplurals=3; plurals=n;", 0, 2, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        PluralRule rule;
        EXPECT_EQ(PluralParse(c.rule, std::strlen(c.rule), &rule), c.parses);
        EXPECT_EQ(rule.forms, c.forms);
        EXPECT_EQ(PluralForm(&rule, c.n), c.form);
    }
}

// The form the lookups take without a language is the default rule's, for
// every recorded count.
TEST(PluralRule, DefaultFormIsTheDefaultRules) {
    for (uint64_t n : kPluralCounts) {
        SCOPED_TRACE(n);
        EXPECT_EQ(PluralDefaultForm(n), FormOf(kPluralDefaultRule, n));
    }
}

TEST(PluralRule, BoundsOfDepthAndSize) {
    // Nesting within the bound parses, past it the rule is the default.
    auto nested = [](int depth) {
        return "nplurals=3; plural=" + std::string(depth, '(') + "2" + std::string(depth, ')') + ";";
    };
    int parsed = 0;
    EXPECT_EQ(FormOf(nested(10), 7, &parsed), 2u);
    EXPECT_EQ(parsed, 1);
    EXPECT_EQ(FormOf(nested(5000), 7, &parsed), 1u);
    EXPECT_EQ(parsed, 0);
    EXPECT_EQ(FormOf("nplurals=3; plural=" + std::string(5000, '!') + "n;", 7, &parsed), 1u);
    EXPECT_EQ(parsed, 0);
    // A long chain has more nodes than a rule holds.
    std::string chain = "nplurals=3; plural=n";
    for (int i = 0; i < 200; ++i) chain += "+0";
    EXPECT_EQ(FormOf(chain + ";", 7, &parsed), 1u);
    EXPECT_EQ(parsed, 0);
    // The longest rule a settings value holds (255 bytes) fits.
    std::string longest = "nplurals=3; plural=n";
    while (longest.size() + 3 <= 254) longest += "+0";
    longest += ";";
    ASSERT_LE(longest.size(), 255u);
    EXPECT_EQ(FormOf(longest, 2, &parsed), 2u);
    EXPECT_EQ(parsed, 1);
    // The text is read to its length only: no terminator is needed.
    const char text[] = {'n', 'p', 'l', 'u', 'r', 'a', 'l', 's', '=', '3', ';', 'p', 'l', 'u', 'r', 'a', 'l', '=', '2'};
    PluralRule rule;
    EXPECT_EQ(PluralParse(text, sizeof text, &rule), 1);
    EXPECT_EQ(PluralForm(&rule, 0), 2u);
}

TEST(PluralRule, BuiltInByLanguageId) {
    struct Case {
        uint32_t id;
        const char* rule;  // null: the table has none
    };
    const char* one = "nplurals=1; plural=0;";
    const char* germanic = "nplurals=2; plural=n != 1;";
    const char* french = "nplurals=2; plural=n > 1;";
    const std::vector<Case> cases = {
        {0x0411, one},       {0x0412, one},      {0x0804, one},      {0x0404, one},      {0x042A, one},
        {0x041F, germanic},  {0x0409, germanic}, {0x0809, germanic}, {0x0407, germanic}, {0x0C0A, germanic},
        {0x040C, french},    {0x0C0C, french},   {0x0416, french},   {0x0816, germanic}, {0x0419, nullptr},
        {0x0436, nullptr},   {0x0000, nullptr},  {0x7F, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const char* rule = PluralBuiltInRule(c.id);
        if (c.id == 0x0419) {
            ASSERT_NE(rule, nullptr);
            EXPECT_EQ(std::string(rule).substr(0, 11), "nplurals=3;");
            continue;
        }
        if (!c.rule) {
            EXPECT_EQ(rule, nullptr);
        } else {
            ASSERT_NE(rule, nullptr);
            EXPECT_STREQ(rule, c.rule);
        }
    }
    // Languages the manual does not list take CLDR's integer categories.
    const struct {
        uint32_t id;
        std::vector<std::pair<uint64_t, uint32_t>> forms;  // count, form
    } cldr[] = {
        {0x040F, {{1, 0}, {21, 0}, {11, 1}, {111, 1}, {2, 1}, {0, 1}, {101, 0}}},                 // Icelandic
        {0x042F, {{1, 0}, {21, 0}, {11, 1}, {2, 1}, {0, 1}, {311, 1}}},                           // Macedonian
        {0x0452, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {6, 4}, {4, 5}, {7, 5}, {100, 5}, {106, 5}}},  // Welsh
        {0x043A, {{1, 0}, {2, 1}, {0, 2}, {3, 2}, {103, 2}, {110, 2}, {11, 3}, {119, 3}, {20, 4}, {101, 4}, {102, 4}}},
    };
    for (const auto& c : cldr) {
        SCOPED_TRACE(c.id);
        const char* rule = PluralBuiltInRule(c.id);
        ASSERT_NE(rule, nullptr);
        for (const auto& [n, form] : c.forms) EXPECT_EQ(FormOf(rule, n), form) << "n = " << n;
    }
    // The sort bits of an LCID do not hide the language.
    EXPECT_EQ(PluralBuiltInRule(0x00010416), PluralBuiltInRule(0x0416));
    // Every built-in rule parses.
    for (uint32_t id = 0; id <= 0xFFFF; ++id) {
        const char* rule = PluralBuiltInRule(id);
        if (!rule) continue;
        PluralRule parsed;
        ASSERT_EQ(PluralParse(rule, std::strlen(rule), &parsed), 1) << rule;
    }
}

TEST(PluralRule, FormsOfTheRecordedRules) {
    for (const PluralForms& r : kPluralForms) {
        SCOPED_TRACE(r.rule);
        const std::string forms = r.forms;
        ASSERT_EQ(forms.size(), sizeof kPluralCounts / sizeof kPluralCounts[0]);
        for (size_t i = 0; i < forms.size(); ++i)
            ASSERT_EQ(FormOf(r.rule, kPluralCounts[i]), static_cast<uint32_t>(forms[i] - '0'))
                << "n = " << kPluralCounts[i];
    }
}

// The built-in rule of each language recorded with the gettext manual's rule
// gives ngettext's form of that rule for every count.
TEST(PluralRule, BuiltInRulesGiveTheManualsForms) {
    int languages = 0;
    for (const PluralForms& r : kPluralForms) {
        if (!r.languageId) continue;
        ++languages;
        SCOPED_TRACE(r.languageId);
        const char* builtIn = PluralBuiltInRule(r.languageId);
        ASSERT_NE(builtIn, nullptr);
        for (size_t i = 0; i < sizeof kPluralCounts / sizeof kPluralCounts[0]; ++i)
            ASSERT_EQ(FormOf(builtIn, kPluralCounts[i]), static_cast<uint32_t>(r.forms[i] - '0'))
                << builtIn << ", n = " << kPluralCounts[i];
    }
    EXPECT_GE(languages, 13);
}

// ---- Lookups ---------------------------------------------------------------------

// A settings file with one language per recorded rule (its PLURAL key, or
// for the languages rules only its ID), and an MLG file whose message at
// base id 100 has the text "k" as its form k, with only 5 forms at 65531.
class PluralLookup : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSharedSettings();
        index = InitializeZLTlagTls();
        ASSERT_NE(index, ZLTLANG_NO_INDEX);
    }
    void TearDown() override {
        UnInitializeZLTlagTls(index);
        ResetSharedSettings();
    }

    struct Language {
        std::string id;
        std::string plural;  // empty: no key
    };

    void Write(const std::vector<Language>& languages) {
        std::string ini = "[main]\nNumberLangs=" + std::to_string(languages.size()) + "\nDefaultLanguage=0\n";
        std::vector<mlg::Block> blocks;
        for (size_t k = 0; k < languages.size(); ++k) {
            char section[32];
            std::snprintf(section, sizeof section, "Lang%03zu", k);
            ini += std::string("[") + section + "]\nNAME=L" + std::to_string(k) + "\nID=" + languages[k].id +
                   "\nACP=1252\n";
            if (!languages[k].plural.empty()) ini += "PLURAL=" + languages[k].plural + "\n";
            mlg::Block block{static_cast<uint16_t>(k), {}};
            for (uint16_t f = 0; f < 10; ++f) {
                std::u16string text(1, static_cast<char16_t>(u'0' + f));
                block.entries.push_back({static_cast<uint16_t>(100 + f), 0, text});
            }
            for (uint16_t f = 0; f < 5; ++f)
                block.entries.push_back({static_cast<uint16_t>(65531 + f), 0, std::u16string(1, u'a' + f)});
            blocks.push_back(block);
        }
        const std::string settings = dir.File("plural.ini");
        WriteText(settings, ini);
        const fs::path mlgPath = dir.path() / "plural.mlg";
        WriteBytes(mlgPath.string(), mlg::Build(blocks).bytes);
        ASSERT_EQ(SetInitZLTlagIniFile(index, NativePath(settings).c_str()), 1);
        ASSERT_EQ(SetMLGFile(index, W(mlgPath.u16string()).c_str()), 1);
    }

    // The form the lookups give, -1 when they find nothing; W, A and U8 agree.
    int Form(uint32_t base, uint32_t count) {
        ZLTchar wide[4] = {0x7777, 0x7777, 0x7777, 0x7777};
        char ansi[4] = {'x', 'x', 'x', 'x'};
        char utf8[4] = {'x', 'x', 'x', 'x'};
        const int w = GetLanguagePluralStringW(index, base, count, wide, 4);
        const int a = GetLanguagePluralStringA(index, base, count, ansi, 4);
        const int u = GetLanguagePluralStringU8(index, base, count, utf8, 4);
        EXPECT_EQ(w, a);
        EXPECT_EQ(w, u);
        if (!w) return -1;
        EXPECT_EQ(wide[1], 0);
        EXPECT_EQ(ansi[0], static_cast<char>(wide[0]));
        EXPECT_EQ(ansi[1], 0);
        EXPECT_EQ(utf8[0], static_cast<char>(wide[0]));
        EXPECT_EQ(utf8[1], 0);
        return wide[0] >= u'a' ? wide[0] - u'a' + 10 : wide[0] - u'0';
    }

    TempDir dir;
    uint32_t index = ZLTLANG_NO_INDEX;
};

TEST_F(PluralLookup, TheFormsOfTheRecordedRules) {
    std::vector<Language> languages;
    for (const PluralForms& r : kPluralForms) {
        char id[16];
        std::snprintf(id, sizeof id, "0x%04X", static_cast<unsigned>(r.languageId ? r.languageId : 0x1000u + languages.size()));
        languages.push_back({id, r.languageId ? "" : r.rule});
    }
    Write(languages);
    const size_t counts = sizeof kPluralCounts / sizeof kPluralCounts[0];
    for (size_t k = 0; k < languages.size(); ++k) {
        SCOPED_TRACE(kPluralForms[k].rule);
        ASSERT_EQ(SetActiveLanguage(index, static_cast<uint32_t>(std::strtoul(languages[k].id.c_str(), nullptr, 16))),
                  1);
        for (size_t i = 0; i < counts; ++i) {
            if (kPluralCounts[i] > UINT32_MAX) continue;
            ASSERT_EQ(Form(100, static_cast<uint32_t>(kPluralCounts[i])), kPluralForms[k].forms[i] - '0')
                << "n = " << kPluralCounts[i];
        }
    }
}

TEST_F(PluralLookup, KeysIdsAndLimits) {
    Write({{"0x0419", ""},
           {"0x0416", "ERROR"},                       // counts as absent: Brazilian Portuguese
           {"0x0816", "nplurals=3; plural=n%3; // mod"},  // the key wins over the ID, comment cut
           {"0x0411", "nplurals=3; plural=n+;"},      // does not parse: the default rule
           {"0x0436", ""}});                          // no built-in rule: the default rule
    struct Case {
        uint32_t language;
        uint32_t count;
        int form;
    };
    const std::vector<Case> cases = {
        {0x0419, 1, 0}, {0x0419, 3, 1}, {0x0419, 5, 2}, {0x0419, 21, 0}, {0x0419, 111, 2},
        {0x0416, 0, 0}, {0x0416, 1, 0}, {0x0416, 2, 1}, {0x0816, 4, 1},  {0x0816, 5, 2},
        {0x0411, 0, 1}, {0x0411, 1, 0}, {0x0411, 2, 1}, {0x0436, 1, 0},  {0x0436, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.language) + " " + std::to_string(c.count));
        ASSERT_EQ(SetActiveLanguage(index, c.language), 1);
        EXPECT_EQ(Form(100, c.count), c.form);
    }
    // Forms past 0xFFFF and bases past it are absent; form ids that are absent too.
    ASSERT_EQ(SetActiveLanguage(index, 0x0419), 1);
    EXPECT_EQ(Form(65531, 5), 12);
    EXPECT_EQ(Form(65534, 5), -1);
    EXPECT_EQ(Form(65535, 5), -1);
    EXPECT_EQ(Form(0x10000, 1), -1);
    EXPECT_EQ(Form(110, 5), -1);

    // W's capacity counts the terminator; without room for it nothing is found or written.
    ZLTchar wide[3] = {0x7777, 0x7777, 0x7777};
    EXPECT_EQ(GetLanguagePluralStringW(index, 65531, 5, wide, 0), 0);
    EXPECT_EQ(GetLanguagePluralStringW(index, 65531, 5, wide, -1), 0);
    EXPECT_EQ(GetLanguagePluralStringW(index, 65531, 5, nullptr, 3), 0);
    EXPECT_EQ(wide[0], 0x7777);
    EXPECT_EQ(GetLanguagePluralStringW(index, 65531, 5, wide, 1), 1);
    EXPECT_EQ(wide[0], 0);
    EXPECT_EQ(wide[1], 0x7777);
    EXPECT_EQ(GetLanguagePluralStringW(index, 65531, 5, wide, 2), 1);
    EXPECT_EQ(wide[0], u'c');
    EXPECT_EQ(wide[1], 0);
    EXPECT_EQ(wide[2], 0x7777);
    // A behaves as GetLanguageStringA: size 0 finds the text and writes nothing.
    char ansi[2] = {'x', 'x'};
    EXPECT_EQ(GetLanguagePluralStringA(index, 65531, 5, ansi, 0), 1);
    EXPECT_EQ(ansi[0], 'x');
    // No context for the index.
    EXPECT_EQ(GetLanguagePluralStringW(index + 1000, 100, 1, wide, 3), 0);
    EXPECT_EQ(GetLanguagePluralStringA(index + 1000, 100, 1, ansi, 2), 0);
    EXPECT_EQ(GetLanguagePluralStringU8(index + 1000, 100, 1, ansi, 2), 0);
}

TEST_F(PluralLookup, WithoutActiveLanguageTheDefaultRule) {
    Write({{"0x0419", ""}});
    // A failed catalogue load leaves no language: W still answers, by the default rule.
    EXPECT_EQ(SetInitZLTlagIniFile(index, NativePath(dir.File("missing.ini")).c_str()), 0);
    ASSERT_EQ(SetMLGFile(index, W((dir.path() / "plural.mlg").u16string()).c_str()), 1);
    ZLTchar wide[2];
    ASSERT_EQ(GetLanguagePluralStringW(index, 100, 5, wide, 2), 1);
    EXPECT_EQ(wide[0], u'1');
    char ansi[2];
    EXPECT_EQ(GetLanguagePluralStringA(index, 100, 5, ansi, 2), 0);
}

TEST_F(PluralLookup, CppInterface) {
    Write({{"0x0419", ""}, {"0x0411", ""}});
    zlt::Context zlt;
    ASSERT_TRUE(zlt.setSettingsFile(dir.path() / "plural.ini"));
    ASSERT_TRUE(zlt.setMlgFile(dir.path() / "plural.mlg"));
    ASSERT_TRUE(zlt.setLanguage(0x0419));
    EXPECT_EQ(zlt.plural(100, 1), std::u16string(u"0"));
    EXPECT_EQ(zlt.plural(100, 22), std::u16string(u"1"));
    EXPECT_EQ(zlt.plural(100, 11), std::u16string(u"2"));
    EXPECT_FALSE(zlt.plural(110, 11).has_value());
    ASSERT_TRUE(zlt.setLanguage(0x0411));
    EXPECT_EQ(zlt.plural(100, 11), std::u16string(u"0"));
}

#ifndef _WIN32
// ---- Against gettext --------------------------------------------------------------

// A catalogue made by msgfmt holding one plural message whose form k is
// "k", for each rule, read with dngettext in a domain of its own.
class Gettext {
public:
    Gettext() {
        const char* locales[] = {"en_US.UTF-8", "ja_JP.UTF-8", "C.UTF-8"};
        for (const char* l : locales)
            if (setlocale(LC_ALL, l)) break;
        setenv("LANGUAGE", "zz", 1);
        std::filesystem::create_directories(dir.path() / "zz" / "LC_MESSAGES");
    }
    ~Gettext() { setlocale(LC_ALL, "C"); unsetenv("LANGUAGE"); }

    // The domain of rule; empty when msgfmt refused it.
    std::string Domain(const std::string& rule) {
        const std::string domain = "plural" + std::to_string(domains++);
        const fs::path po = dir.path() / (domain + ".po");
        int forms = 0;
        PluralRule parsed;
        PluralParse(rule.data(), rule.size(), &parsed);
        forms = static_cast<int>(parsed.forms);
        std::ofstream out(po);
        out << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\"Plural-Forms: " << rule
            << "\\n\"\n\nmsgid \"one\"\nmsgid_plural \"many\"\n";
        for (int k = 0; k < forms; ++k) out << "msgstr[" << k << "] \"" << k << "\"\n";
        out.close();
        const fs::path mo = dir.path() / "zz" / "LC_MESSAGES" / (domain + ".mo");
        const std::string command = "msgfmt -o '" + mo.string() + "' '" + po.string() + "' 2>&1";
        if (std::system(command.c_str()) != 0) return "";
        bindtextdomain(domain.c_str(), dir.path().c_str());
        return domain;
    }

    static int Form(const std::string& domain, uint64_t n) {
        return std::atoi(dngettext(domain.c_str(), "one", "many", static_cast<unsigned long>(n)));
    }

private:
    TempDir dir;
    int domains = 0;
};

// A random rule that gettext and we both parse: C operators with and
// without parentheses; divisors are constants other than 0, as gettext's
// evaluator traps a division by zero.
std::string RandomExpression(std::mt19937& g, int depth) {
    auto pick = [&](int n) { return static_cast<int>(g() % static_cast<unsigned>(n)); };
    if (depth == 0 || pick(4) == 0) {
        if (pick(2)) return "n";
        const uint64_t constants[] = {0, 1, 2, 3, 4, 5, 7, 10, 11, 12, 19, 20, 100, 1000, 4294967296u, 12345678901u};
        return std::to_string(constants[pick(16)]);
    }
    const char* ops[] = {"+", "-", "*", "==", "!=", "<", ">", "<=", ">=", "&&", "||"};
    std::string e;
    switch (pick(6)) {
        case 0: e = "!" + RandomExpression(g, depth - 1); break;
        case 1:
            e = RandomExpression(g, depth - 1) + " ? " + RandomExpression(g, depth - 1) + " : " +
                RandomExpression(g, depth - 1);
            break;
        case 2: e = RandomExpression(g, depth - 1) + (pick(2) ? " / " : " % ") + std::to_string(1 + pick(120)); break;
        default: e = RandomExpression(g, depth - 1) + " " + ops[pick(11)] + " " + RandomExpression(g, depth - 1);
    }
    return pick(2) ? "(" + e + ")" : e;
}

std::string RandomRule(std::mt19937& g) {
    const int forms = 1 + static_cast<int>(g() % 6);
    return "nplurals=" + std::to_string(forms) + "; plural=" + RandomExpression(g, 4) + ";";
}

bool HaveMsgfmt() { return std::system("msgfmt --version >/dev/null 2>&1") == 0; }

TEST(PluralGettext, RecordedRulesAreGettextsForms) {
    ASSERT_TRUE(HaveMsgfmt()) << "gettext's msgfmt is needed (scripts/install-deps.sh installs it)";
    Gettext gettext;
    for (const PluralForms& r : kPluralForms) {
        SCOPED_TRACE(r.rule);
        const std::string domain = gettext.Domain(r.rule);
        ASSERT_FALSE(domain.empty());
        for (size_t i = 0; i < sizeof kPluralCounts / sizeof kPluralCounts[0]; ++i)
            ASSERT_EQ(Gettext::Form(domain, kPluralCounts[i]), r.forms[i] - '0') << "n = " << kPluralCounts[i];
    }
}

TEST(PluralGettext, RandomRules) {
    ASSERT_TRUE(HaveMsgfmt());
    Gettext gettext;
    std::mt19937 g(20260424);
    int compared = 0;
    for (int r = 0; r < 150; ++r) {
        const std::string rule = RandomRule(g);
        SCOPED_TRACE(rule);
        PluralRule parsed;
        ASSERT_EQ(PluralParse(rule.data(), rule.size(), &parsed), 1);
        const std::string domain = gettext.Domain(rule);
        if (domain.empty()) continue;  // msgfmt may refuse a rule it finds odd
        ++compared;
        for (uint64_t n : kPluralCounts)
            ASSERT_EQ(PluralForm(&parsed, n), static_cast<uint32_t>(Gettext::Form(domain, n))) << "n = " << n;
    }
    EXPECT_GT(compared, 100);
}
#endif

}  // namespace
