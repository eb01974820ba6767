// Arbitrary text as a Plural-Forms rule: it parses or becomes the default
// rule, and every count then has a form below nplurals. Input: the rule, and
// after a first zero byte up to eight bytes of a count to try besides the
// usual ones.
#include <stdint.h>
#include <string.h>

#include "fuzz_support.h"
#include "support/plural.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    const char* split = static_cast<const char*>(memchr(text, 0, size));
    const size_t length = split ? static_cast<size_t>(split - text) : size;
    uint64_t extra = 0;
    if (split) memcpy(&extra, split + 1, size - length - 1 < 8 ? size - length - 1 : 8);

    PluralRule rule;
    const int parsed = PluralParse(text, length, &rule);
    FUZZ_CHECK(rule.forms >= 1 && rule.forms <= kPluralMaxForms);
    FUZZ_CHECK(rule.nodeCount >= 1 && rule.nodeCount <= kPluralMaxNodes);
    for (uint32_t i = 0; i < rule.nodeCount; ++i)
        for (uint16_t operand : rule.nodes[i].operand) FUZZ_CHECK(operand < i || operand == 0);
    if (!parsed) {
        PluralRule fallback;
        PluralSetDefault(&fallback);
        FUZZ_CHECK(rule.forms == 2 && rule.nodeCount == fallback.nodeCount);
    }
    const uint64_t counts[] = {0, 1, 2, 5, 11, 21, 101, 4294967295u, ~0ull, extra};
    for (uint64_t n : counts) FUZZ_CHECK(PluralForm(&rule, n) < rule.forms);

    // Parsing is a function of the text alone.
    PluralRule again;
    FUZZ_CHECK(PluralParse(text, length, &again) == parsed);
    FUZZ_CHECK(again.forms == rule.forms && again.nodeCount == rule.nodeCount);
    for (uint32_t i = 0; i < rule.nodeCount; ++i) {
        const PluralNode& a = again.nodes[i];
        const PluralNode& b = rule.nodes[i];
        FUZZ_CHECK(a.op == b.op && a.value == b.value && memcmp(a.operand, b.operand, sizeof a.operand) == 0);
    }
    return 0;
}
