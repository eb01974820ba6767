/*
 * Builds the short phrases used in messages, such as counts, hexadecimal values and id lists, and
 * prints finished lines.
 */
#include "words.h"

#include <cstdio>

#include "support/ascii.h"

namespace words {

// The line goes in as an argument, so a percent sign in it prints as itself.
void Say(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

std::string Count(size_t n, const std::string& thing) { return std::to_string(n) + " " + thing + (n == 1 ? "" : "s"); }

std::string Count(size_t n, const std::string& one, const std::string& many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Hex4(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
    return text;
}

std::string IdList(const std::vector<uint16_t>& ids) {
    std::string out;
    for (size_t i = 0; i < ids.size() && i < kMaxListed; ++i) out += (i ? ", " : "") + std::to_string(ids[i]);
    // With 23 ids, the first 20 are followed by " and 3 more".
    if (ids.size() > kMaxListed) out += " and " + std::to_string(ids.size() - kMaxListed) + " more";
    return out;
}

std::string SectionName(size_t k) {
    char name[kLanguageSectionCapacity];
    LanguageSectionName(k, name, sizeof name);
    return name;
}

}  // namespace words
