// The user's language first: the match of a user's list against a
// catalogue, gettext's environment as a list of language IDs, and
// GetPreferredLanguage and zlt::Context on a loaded catalogue. On Linux the
// test sets the environment itself; under Wine it runs with the Unix locale
// that gives the program its Windows UI language (ZLT_UI_LANGUAGE says
// which ID that is).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ZLTlang.hpp"
#include "context_fixture.h"
#include "support/language_match.h"

namespace {

// One row of the table below. The order of the user list is the order of preference, and the
// expected value is a zero-based position in the catalogue, not a language ID; -1 means that
// nothing fits.
struct MatchCase {
    const char* what;
    std::vector<uint16_t> user;
    std::vector<uint32_t> catalogue;
    int32_t expected;
};

// The low ten bits of an ID are its language, the upper six its regional variant. With user
// {0x0416, 0x0409} and catalogue {0x0409, 0x0816}, 0x0416 and 0x0816 share 0x016, so position 1
// wins although the second user language has an exact match at 0. Shared low bits do not suffice
// where scripts or languages differ: 0x0404 and 0x0804 share 0x004, 0x041A and 0x241A share 0x01A,
// and neither pair may match.
const MatchCase kMatchCases[] = {
    {"exact ID", {0x0407}, {0x0409, 0x0407}, 1},
    {"pt-BR takes pt-PT", {0x0416}, {0x0409, 0x0816}, 1},
    {"the user's order before exactness", {0x0416, 0x0409}, {0x0409, 0x0816}, 1},
    {"exact before the same language", {0x0C0C}, {0x040C, 0x0C0C}, 1},
    {"the first of the same language", {0x1009}, {0x0809, 0x0409}, 0},
    {"the next user language when one does not fit", {0x0411, 0x0407}, {0x0409, 0x0407}, 1},
    {"zh-TW never takes zh-CN", {0x0404}, {0x0804}, -1},
    {"zh-TW takes zh-HK", {0x0404}, {0x0804, 0x0C04}, 1},
    {"zh-SG takes zh-CN", {0x1004}, {0x0404, 0x0804}, 1},
    {"Serbian Latin never Cyrillic", {0x241A}, {0x281A}, -1},
    {"Serbian Latin takes Serbian Latin of another country", {0x241A}, {0x281A, 0x081A}, 1},
    {"Croatian never Serbian", {0x041A}, {0x241A, 0x281A}, -1},
    {"Uzbek Latin never Cyrillic", {0x0443}, {0x0843}, -1},
    {"nothing fits", {0x0411}, {0x0409, 0x0407}, -1},
    {"no user languages", {}, {0x0409}, -1},
    {"no catalogue", {0x0409}, {}, -1},
};

TEST(PreferredLanguage, MatchesUserListsAgainstCatalogues) {
    for (const MatchCase& c : kMatchCases) {
        SCOPED_TRACE(c.what);
        // In the rows with an empty list the count is 0 and data() may be null, so the count alone
        // has to keep the match from reading.
        EXPECT_EQ(MatchLanguage(c.user.data(), int(c.user.size()), c.catalogue.data(), int32_t(c.catalogue.size()),
                                sizeof(uint32_t)),
                  c.expected);
    }
}

// The encoding after the dot does not change the ID, but a modifier or script name can: sr_RS
// gives 0x281A, sr_RS@latin 0x241A. An unknown country falls back to the language's usual ID
// (en_XX gives 0x0409), while an unknown language gives 0, as do C, POSIX and an empty name.
TEST(PreferredLanguage, LocaleNamesGiveLanguageIds) {
    const std::pair<const char*, uint16_t> cases[] = {
        {"pt_BR.UTF-8", 0x0416}, {"pt", 0x0816},         {"de", 0x0407},          {"de_AT.ISO-8859-1", 0x0C07},
        {"de_DE@euro", 0x0407},  {"sr_RS@latin", 0x241A}, {"sr_RS", 0x281A},       {"sr_Latn_RS", 0x241A},
        {"zh_TW.Big5", 0x0404},  {"zh_CN.UTF-8", 0x0804}, {"zh-Hant", 0x0404},     {"uz_UZ@cyrillic", 0x0843},
        {"es_ES", 0x0C0A},       {"es_MX", 0x080A},       {"EN_gb", 0x0809},       {"ja_JP.eucJP", 0x0411},
        {"C", 0},                {"POSIX", 0},            {"C.UTF-8", 0},          {"", 0},
        {"xx_YY", 0},            {"en_XX", 0x0409},
    };
    for (const auto& [name, id] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(LanguageIdOfLocale(name, std::strlen(name)), id);
    }
}

// The first non-empty one of LC_ALL, LC_MESSAGES and LANG settles the locale. Only if that is a
// real locale does LANGUAGE count, and its list then replaces the locale's language: in the first
// row de_DE adds no 0x0407.
TEST(PreferredLanguage, EnvironmentAsGettextReadsIt) {
    struct Case {
        const char* what;
        // A null pointer stands for an unset variable, which the rows keep apart from an empty
        // string.
        const char* variables[4];  // LANGUAGE, LC_ALL, LC_MESSAGES, LANG
        std::vector<uint16_t> expected;
    };
    // The last row traced: de gives 0x0407, de_DE and the second de repeat it, xx and the empty
    // entry name nothing, and en adds 0x0409.
    const Case cases[] = {
        {"LANGUAGE's list", {"pt_BR:pt:en", nullptr, nullptr, "de_DE.UTF-8"}, {0x0416, 0x0816, 0x0409}},
        {"the C locale ignores LANGUAGE", {"fr", "C", nullptr, "de_DE"}, {}},
        {"POSIX as well", {"fr", nullptr, nullptr, "POSIX"}, {}},
        {"no locale at all", {"fr", nullptr, nullptr, nullptr}, {}},
        {"LC_MESSAGES before LANG", {nullptr, nullptr, "ja_JP.UTF-8", "de_DE"}, {0x0411}},
        {"LC_ALL before LC_MESSAGES", {nullptr, "el_GR.UTF-8", "ja_JP.UTF-8", "de_DE"}, {0x0408}},
        {"an empty LC_ALL does not count", {nullptr, "", nullptr, "ru_RU.UTF-8"}, {0x0419}},
        {"an empty LANGUAGE does not count", {"", nullptr, nullptr, "el_GR"}, {0x0408}},
        {"names once, unknown ones skipped", {"de:de_DE:xx:de::en", nullptr, nullptr, "it_IT"}, {0x0407, 0x0409}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint16_t ids[kMaxUserLanguages];
        const int count = UserLanguagesOfEnvironment(c.variables, ids, kMaxUserLanguages);
        // The buffer starts uninitialised, so just the first count entries are compared; this
        // checks number and order together.
        EXPECT_EQ(std::vector<uint16_t>(ids, ids + count), c.expected);
    }
    // With room for one ID, three fitting names must return 1, the number written rather than the
    // number found, and keep the most preferred.
    uint16_t one[1];
    const char* const many[4] = {"de:fr:it", nullptr, nullptr, "de_DE"};
    EXPECT_EQ(UserLanguagesOfEnvironment(many, one, 1), 1);
    EXPECT_EQ(one[0], 0x0407);
}

// The position of an ID in the list is the number that DefaultLanguage refers to; "-1" there means
// that no language has been chosen.
std::string Catalogue(const std::vector<std::string>& ids, const std::string& defaultLanguage) {
    std::vector<Language> languages;
    for (const std::string& id : ids) languages.push_back({"L" + id, id, "1252"});
    return SettingsText(languages, defaultLanguage);
}

class PreferredOnCatalogue : public ContextFixture {
protected:
    uint32_t Preferred() {
        // A value that no case expects, so that a call which returns 1 without writing the ID does
        // not pass for "no language", which is 0.
        uint32_t id = 0xDEAD;
        EXPECT_EQ(GetPreferredLanguage(index, &id), 1);
        return id;
    }
};

#ifndef _WIN32
// Sets LANGUAGE, LC_ALL, LC_MESSAGES and LANG for the scope, restoring them after.
class Environment {
public:
    // The values must stand in the order of kNames; null removes the variable. The change affects
    // the whole process until the destructor runs.
    explicit Environment(const char* const values[4]) {
        for (int k = 0; k < 4; ++k) {
            const char* was = std::getenv(kNames[k]);
            // Copied before setenv below, which may invalidate the pointer that getenv returned.
            saved_[k] = was ? std::optional<std::string>(was) : std::nullopt;
            values[k] ? setenv(kNames[k], values[k], 1) : unsetenv(kNames[k]);
        }
    }
    ~Environment() {
        // A variable that was unset before is removed again, not left as an empty string.
        for (int k = 0; k < 4; ++k) saved_[k] ? setenv(kNames[k], saved_[k]->c_str(), 1) : unsetenv(kNames[k]);
    }

private:
    static constexpr const char* kNames[4] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::optional<std::string> saved_[4];
};

// Each catalogue is stored with language 0 as its default, yet the first row expects 0x0407 from
// position 1: the answer follows the user's list, not the stored choice. No match is reported as
// ID 0.
TEST_F(PreferredOnCatalogue, FollowsTheEnvironment) {
    struct Case {
        const char* what;
        const char* variables[4];
        std::vector<std::string> catalogue;
        uint32_t expected;
    };
    const Case cases[] = {
        {"LANG alone", {nullptr, nullptr, nullptr, "de_DE.UTF-8"}, {"0x0409", "0x0407"}, 0x0407},
        {"LANGUAGE's order", {"pt_BR:en", nullptr, nullptr, "en_US.UTF-8"}, {"0x0409", "0x0816"}, 0x0816},
        {"zh-TW takes no zh-CN", {"zh_TW", nullptr, nullptr, "zh_TW.UTF-8"}, {"0x0804", "0x0409"}, 0},
        {"C names no language", {"de", "C", nullptr, nullptr}, {"0x0407"}, 0},
        {"Serbian in Latin letters", {nullptr, nullptr, "sr_RS@latin", nullptr}, {"0x281A", "0x241A"}, 0x241A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Environment environment(c.variables);
        ASSERT_EQ(LoadSettings(Catalogue(c.catalogue, "0")), 1);
        EXPECT_EQ(Preferred(), c.expected);
    }
}

// Not chosen yet: zlt::Context takes the user's language, or the first, and
// the file remembers it.
TEST_F(PreferredOnCatalogue, ContextChoosesWhenNoneIsChosen) {
    struct Case {
        const char* lang;
        const char* defaultLanguage;
        uint32_t active;
        const char* stored;
    };
    // de_DE matches 0x0407 at position 1, so 1 is stored; ja_JP matches nothing, so the first
    // language is taken and 0 stored.
    const Case cases[] = {
        {"de_DE.UTF-8", "-1", 0x0407, "DefaultLanguage=1"},
        {"ja_JP.UTF-8", "-1", 0x0409, "DefaultLanguage=0"},
        {"de_DE.UTF-8", "0", 0x0409, "DefaultLanguage=0"},  // chosen already
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " " + c.defaultLanguage);
        const char* const variables[4] = {nullptr, nullptr, nullptr, c.lang};
        Environment environment(variables);
        // Written anew for each row, because the Context of the row before has stored its choice
        // in the file.
        WriteText(dir.File("settings.ini"), Catalogue({"0x0409", "0x0407"}, c.defaultLanguage));
        ASSERT_EQ(SetInitZLTlagIniFile(index, settings.c_str()), 1);
        // With "-1", loading through the C interface must leave no language active; otherwise the
        // choice checked below would not be the Context's own.
        EXPECT_FALSE(ActiveIdOf(index).has_value() && std::string(c.defaultLanguage) == "-1");
        zlt::Context zlt;
        ASSERT_TRUE(zlt.setSettingsFile(settings));
        EXPECT_EQ(zlt.language(), std::optional<uint32_t>(c.active));
        EXPECT_NE(ReadText(dir.File("settings.ini")).find(c.stored), std::string::npos);
    }
}
#endif

// A refused call returns 0 and leaves the output alone. An index whose settings file failed to
// load is no refusal: the call returns 1 with ID 0.
TEST_F(PreferredOnCatalogue, RefusalsAndEmptyCatalogues) {
    uint32_t id = 7;
    EXPECT_EQ(GetPreferredLanguage(ZLTLANG_NO_INDEX, &id), 0);
    EXPECT_EQ(id, 7u);
    EXPECT_EQ(GetPreferredLanguage(index, nullptr), 0);
    ASSERT_EQ(SetInitZLTlagIniFile(index, dir.File("missing.ini").c_str()), 0);
    EXPECT_EQ(Preferred(), 0u);
}

// Under Wine: the Windows UI language that the locale gave the program.
TEST_F(PreferredOnCatalogue, FollowsTheWindowsUiLanguage) {
    const char* expected = std::getenv("ZLT_UI_LANGUAGE");
    if (!expected) GTEST_SKIP() << "ZLT_UI_LANGUAGE is set for the Wine runs";
    const uint16_t ui = static_cast<uint16_t>(std::strtoul(expected, nullptr, 16));
    uint16_t user[kMaxUserLanguages];
    const int count = PlatformUserLanguages(user, kMaxUserLanguages);
    // Stops the test here when the list is empty, since user[0] would be uninitialised.
    ASSERT_GE(count, 1);
    EXPECT_EQ(user[0], ui);
    // The UI language against catalogues with it, with another of its
    // language, and without either.
    char same[8];
    std::snprintf(same, sizeof same, "0x%04X", ui);
    char related[8];
    // Keeps the language bits and picks a variant that differs from the UI language's: 0x0407
    // becomes 0x0807, and 0x0C07 becomes 0x0407.
    std::snprintf(related, sizeof related, "0x%04X", (ui & 0x3FF) | (ui >> 10 == 1 ? 0x0800 : 0x0400));
    // The related ID comes before the exact one, so getting the UI language shows that exactness
    // beats catalogue order. 0x0436 must be foreign to the user's languages, or the 0 expected
    // further down would not hold.
    ASSERT_EQ(LoadSettings(Catalogue({"0x0436", related, same}, "-1")), 1);
    EXPECT_EQ(Preferred(), ui);
    ASSERT_EQ(LoadSettings(Catalogue({"0x0436", related}, "-1")), 1);
    EXPECT_EQ(Preferred(), std::strtoul(related + 2, nullptr, 16));
    ASSERT_EQ(LoadSettings(Catalogue({"0x0436"}, "-1")), 1);
    EXPECT_EQ(Preferred(), 0u);
    // zlt::Context takes the UI language when none was chosen.
    ASSERT_EQ(LoadSettings(Catalogue({"0x0436", same}, "-1")), 1);
    zlt::Context zlt;
    ASSERT_TRUE(zlt.setSettingsFile(settings));
    // The UI language is at position 1, so this cannot be the fallback to the first language.
    EXPECT_EQ(zlt.language(), std::optional<uint32_t>(ui));
}

}  // namespace
