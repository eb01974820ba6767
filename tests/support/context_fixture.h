// The fixture the context tests share: a context on the calling thread, a
// temporary directory for its files, no settings override before or after,
// and every block the test allocated released by the end.
#ifndef ZLTLANG_TESTS_CONTEXT_FIXTURE_H
#define ZLTLANG_TESTS_CONTEXT_FIXTURE_H

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

class ContextFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSharedSettings();
        blocksBefore = PlatformTestBlocksAllocated();
        index = InitializeZLTlagTls();
        ASSERT_NE(index, ZLTLANG_NO_INDEX);
        context = ContextOf(index);
        ASSERT_NE(context, nullptr);
        settings = NativePath(dir.File("settings.ini"));
    }
    void TearDown() override {
        PlatformTestFailAllocation(0);
        PlatformTestFailIo(0, 0);
        UnInitializeZLTlagTls(index);
        EXPECT_EQ(PlatformTestBlocksAllocated(), blocksBefore);
        ResetSharedSettings();
    }

    // Writes text to the settings file and loads the context from it.
    int LoadSettings(const std::string& text) {
        WriteText(dir.File("settings.ini"), text);
        return SetInitZLTlagIniFile(index, settings.c_str());
    }

    TempDir dir;
    std::string settings;  // the settings file, as the library takes it
    uint32_t index = ZLTLANG_NO_INDEX;
    LanguageContext* context = nullptr;
    long blocksBefore = 0;
};

#endif
