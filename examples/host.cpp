// The example host again through the C++ interface, ZLTlang.hpp: the
// language menu from the settings file, then the texts of each language as
// UTF-8.
//
// usage: host_cpp SETTINGS.ini TEXTS.mlg
//
// Switching languages rewrites DefaultLanguage in the settings file, so give
// it a copy.
#include <cstdio>
#include <filesystem>
#include <string>

#include "ZLTlang.hpp"

namespace {

// Text 1 is each language's own name for itself.
const uint32_t kLanguageName = 1;
const uint32_t kTexts[] = {100, 101, 102, 103};

// The menu entry as the settings file names it (ASCII in the example's file).
std::string Ascii(const std::u16string& name) {
    std::string out;
    for (char16_t unit : name) out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SETTINGS.ini TEXTS.mlg\n", argv[0]);
        return 2;
    }
    zlt::Context zlt;
    if (!zlt) {
        std::fprintf(stderr, "no language context\n");
        return 1;
    }
    // The settings file first: loading it forgets the MLG file's name.
    if (!zlt.setSettingsFile(argv[1])) {  // a relative path is the working directory's
        const zlt::LoadReason why = zlt.loadReason();
        std::fprintf(stderr, "%s: the settings file does not load (reason %d%s%s)\n", argv[1], int(why.catalogue),
                     why.key.empty() ? "" : ", missing: ", why.key.c_str());
        return 1;
    }
    if (!zlt.setMlgFile(std::filesystem::u8path(argv[2]))) {
        std::fprintf(stderr, "%s: the library does not take this file name\n", argv[2]);
        return 1;
    }
    int status = 0;
    for (const zlt::Language& language : zlt.languages()) {
        if (!zlt.setLanguage(language.id)) {
            status = 1;
            continue;
        }
        std::printf("%s: %s (language ID 0x%04X, code page %d)\n", Ascii(language.name).c_str(),
                    zlt.utf8(kLanguageName).value_or("(no name)").c_str(), static_cast<unsigned>(language.id),
                    static_cast<int>(language.codePage));
        for (uint32_t id : kTexts) {
            const std::optional<std::string> text = zlt.utf8(id);
            if (!text) status = 1;
            std::printf("  %u  %s\n", static_cast<unsigned>(id), text ? text->c_str() : "(missing)");
        }
    }
    return status;
}
