// How the tool words its messages: counts, ids, language names.
#ifndef ZLTLANG_TOOLS_WORDS_H
#define ZLTLANG_TOOLS_WORDS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace words {

const size_t kMaxListed = 20;  // ids or notes listed before "and N more"

// One line on standard error.
void Say(const std::string& line);

// "1 text", "2 texts"
std::string Count(size_t n, const std::string& thing);
// "1 entry", "2 entries"
std::string Count(size_t n, const std::string& one, const std::string& many);

// "0x0407"
std::string Hex4(uint32_t value);

// "1, 2, 3" up to kMaxListed ids, then " and N more".
std::string IdList(const std::vector<uint16_t>& ids);

// "Lang007", the settings section of language index k.
std::string SectionName(size_t k);

}  // namespace words

#endif
