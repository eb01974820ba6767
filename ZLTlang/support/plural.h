// Plural rules in gettext's Plural-Forms notation ("nplurals=3; plural=n%10==1
// && n%100!=11 ? 0 : ...;"): parsing one into a bounded tree, choosing the
// form of a count, and the built-in rules by Windows language ID. No
// allocation; every bound is fixed, so no input crashes or hangs.
#ifndef ZLTLANG_SUPPORT_PLURAL_H
#define ZLTLANG_SUPPORT_PLURAL_H

#include <stddef.h>
#include <stdint.h>

const uint32_t kPluralMaxForms = 64;    // nplurals from 1 to this
const uint32_t kPluralMaxNodes = 256;   // operators and operands of one rule
const uint32_t kPluralMaxDepth = 64;    // nesting of the parse, so also of the tree
extern const char kPluralDefaultRule[]; // "nplurals=2; plural=n != 1;"
// The form kPluralDefaultRule gives count, without parsing it.
inline uint32_t PluralDefaultForm(uint64_t count) { return count != 1 ? 1 : 0; }

enum PluralOperator {
    kPluralConstant,
    kPluralCount,  // n
    kPluralNot,
    kPluralMultiply,
    kPluralDivide,
    kPluralRemainder,
    kPluralAdd,
    kPluralSubtract,
    kPluralLess,
    kPluralGreater,
    kPluralLessEqual,
    kPluralGreaterEqual,
    kPluralEqual,
    kPluralNotEqual,
    kPluralAnd,
    kPluralOr,
    kPluralChoice  // operand 0 ? operand 1 : operand 2
};

struct PluralNode {
    uint64_t value;        // of a constant
    uint16_t operand[3];   // node indexes, each below this node's own
    uint8_t op;            // PluralOperator
};

// A parsed rule. Only the first nodeCount nodes are used, the last being the
// root, so a copy of PluralRuleSize bytes is a whole rule.
struct PluralRule {
    uint32_t forms;      // nplurals
    uint32_t nodeCount;  // 1 or more
    PluralNode nodes[kPluralMaxNodes];
};

inline size_t PluralRuleSize(uint32_t nodeCount) {
    return offsetof(PluralRule, nodes) + sizeof(PluralNode) * static_cast<size_t>(nodeCount);
}

// Parses the length bytes of a Plural-Forms value into rule: "nplurals=" and
// "plural=" anywhere in it, nplurals from 1 to kPluralMaxForms, the
// expression up to ";", a line break or the end. 1, or 0 when it does not
// parse; rule then holds the default rule.
int PluralParse(const char* text, size_t length, PluralRule* rule);

// rule becomes "nplurals=2; plural=n != 1;".
void PluralSetDefault(PluralRule* rule);

// The form of count under rule, from 0 to forms - 1: the expression's value
// in unsigned 64-bit arithmetic (division and remainder by 0 give 0), and 0
// where it is forms or more.
uint32_t PluralForm(const PluralRule* rule, uint64_t count);

// The built-in rule of a Windows language ID, by its whole 16-bit language
// (where sublanguages differ, as 0x0416 and 0x0816 do) or its primary
// language; null when the table has none.
const char* PluralBuiltInRule(uint32_t languageId);

// The rule of a language: ruleText when it is not null (a value of a
// settings file; one that does not parse gives the default rule), otherwise
// the built-in rule of languageId, otherwise the default rule. 1 when
// ruleText was null or parsed, 0 when it did not.
int PluralRuleOf(const char* ruleText, uint32_t languageId, PluralRule* rule);

#endif
