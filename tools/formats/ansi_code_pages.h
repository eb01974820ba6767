// Which ANSI code page Windows uses for a language ID.
#ifndef ZLTLANG_TOOLS_ANSI_CODE_PAGES_H
#define ZLTLANG_TOOLS_ANSI_CODE_PAGES_H

#include <cstdint>

namespace ansi_code_pages {

// The code page of languageId, or of its language's default sublanguage
// when Windows does not list the ID; 0 when there is none (languages that
// Windows writes only in Unicode, and unknown IDs).
int32_t Of(uint16_t languageId);

}  // namespace ansi_code_pages

#endif
