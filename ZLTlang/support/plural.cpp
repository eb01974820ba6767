/*
 * Turns a plural expression into a flat array of nodes by recursive descent, then evaluates that
 * array for a count. PluralParse finds the two fields and drives Choice, Binary and Unary, which
 * read tokens through Next and return the index of the node they added. Operands are added before
 * their operator, so the root is the last node, where PluralForm starts. An error sets failed, and
 * PluralParse then replaces the partial tree with the default rule.
 */
#include "support/plural.h"

#include <string.h>

const char kPluralDefaultRule[] = "nplurals=2; plural=n != 1;";

namespace {

enum Token {
    kEnd,
    kBad,
    kNumber,
    kN,
    kBang,
    kStar,
    kSlash,
    kPercent,
    kPlus,
    kMinus,
    kLess,
    kGreater,
    kLessEqual,
    kGreaterEqual,
    kEqualEqual,
    kBangEqual,
    kAndAnd,
    kOrOr,
    kQuestion,
    kColon,
    kOpen,
    kClose
};

// The parse looks one token ahead: a parse function starts with token already read and leaves
// there the first one it did not use. Once set, failed stays set.
struct Parser {
    const char* at;
    const char* end;
    PluralRule* rule;
    uint32_t depth;
    int failed;
    Token token;     // the current token
    uint64_t number; // its value when a number
};

// Reads the next token into parser.token. The expression ends at ";", a
// line break, a zero byte or the end of the text.
void Next(Parser& p) {
    while (p.at < p.end && (*p.at == ' ' || *p.at == '\t')) ++p.at;
    if (p.at == p.end || *p.at == ';' || *p.at == '\n' || *p.at == '\r' || *p.at == 0) {
        // at stays on the terminator, so further calls give kEnd again.
        p.token = kEnd;
        return;
    }
    const char c = *p.at++;
    const char next = p.at < p.end ? *p.at : 0;
    auto two = [&](Token t) {
        ++p.at;
        return t;
    };
    switch (c) {
        case 'n': p.token = kN; return;
        case '*': p.token = kStar; return;
        case '/': p.token = kSlash; return;
        case '%': p.token = kPercent; return;
        case '+': p.token = kPlus; return;
        case '-': p.token = kMinus; return;
        case '?': p.token = kQuestion; return;
        case ':': p.token = kColon; return;
        case '(': p.token = kOpen; return;
        case ')': p.token = kClose; return;
        case '!': p.token = next == '=' ? two(kBangEqual) : kBang; return;
        case '<': p.token = next == '=' ? two(kLessEqual) : kLess; return;
        case '>': p.token = next == '=' ? two(kGreaterEqual) : kGreater; return;
        case '=': p.token = next == '=' ? two(kEqualEqual) : kBad; return;
        case '&': p.token = next == '&' ? two(kAndAnd) : kBad; return;
        case '|': p.token = next == '|' ? two(kOrOr) : kBad; return;
        default: break;
    }
    if (c >= '0' && c <= '9') {
        uint64_t value = static_cast<uint64_t>(c - '0');
        while (p.at < p.end && *p.at >= '0' && *p.at <= '9') value = value * 10 + static_cast<uint64_t>(*p.at++ - '0');
        p.number = value;
        p.token = kNumber;
        return;
    }
    p.token = kBad;
}

// A new node; kPluralMaxNodes (and failed set) when the rule is full.
uint32_t Add(Parser& p, uint8_t op, uint32_t a, uint32_t b, uint32_t c, uint64_t value) {
    // Failure returns 0, which is also a real index, so only failed tells the two apart.
    if (p.failed || p.rule->nodeCount == kPluralMaxNodes) {
        p.failed = 1;
        return 0;
    }
    PluralNode& node = p.rule->nodes[p.rule->nodeCount];
    node.op = op;
    node.value = value;
    node.operand[0] = static_cast<uint16_t>(a);
    node.operand[1] = static_cast<uint16_t>(b);
    node.operand[2] = static_cast<uint16_t>(c);
    return p.rule->nodeCount++;
}

// Entered by every recursive step; false (and failed set) past the depth limit.
bool Enter(Parser& p) {
    // Choice and Unary both count, so a plain n reaches depth 2 and each pair of parentheses adds
    // 2: 31 nested pairs pass, 32 fail.
    if (p.failed || ++p.depth > kPluralMaxDepth) {
        p.failed = 1;
        return false;
    }
    return true;
}

uint32_t Choice(Parser& p);

uint32_t Unary(Parser& p) {
    if (!Enter(p)) return 0;
    uint32_t node = 0;
    if (p.token == kBang) {
        Next(p);
        // The operand is parsed before Add runs and so gets the lower index. It is a Unary, so
        // !n==1 reads as (!n)==1.
        node = Add(p, kPluralNot, Unary(p), 0, 0, 0);
    } else if (p.token == kN) {
        Next(p);
        node = Add(p, kPluralCount, 0, 0, 0, 0);
    } else if (p.token == kNumber) {
        const uint64_t value = p.number;
        Next(p);
        node = Add(p, kPluralConstant, 0, 0, 0, value);
    } else if (p.token == kOpen) {
        Next(p);
        node = Choice(p);
        if (p.token != kClose) p.failed = 1;
        Next(p);
    } else {
        p.failed = 1;
    }
    --p.depth;
    return node;
}

// The binary operator of token at precedence level (1 lowest: ||), or -1.
int OperatorOf(Token token, int level) {
    switch (level) {
        case 1: return token == kOrOr ? kPluralOr : -1;
        case 2: return token == kAndAnd ? kPluralAnd : -1;
        case 3: return token == kEqualEqual ? kPluralEqual : token == kBangEqual ? kPluralNotEqual : -1;
        case 4:
            return token == kLess           ? kPluralLess
                   : token == kGreater      ? kPluralGreater
                   : token == kLessEqual    ? kPluralLessEqual
                   : token == kGreaterEqual ? kPluralGreaterEqual
                                            : -1;
        case 5: return token == kPlus ? kPluralAdd : token == kMinus ? kPluralSubtract : -1;
        case 6:
            return token == kStar      ? kPluralMultiply
                   : token == kSlash   ? kPluralDivide
                   : token == kPercent ? kPluralRemainder
                                       : -1;
        default: return -1;
    }
}

const int kLevels = 6;

// Left-associative operators of level and above. Its recursion is bounded
// by the levels; Choice and Unary count the depth.
uint32_t Binary(Parser& p, int level) {
    if (level > kLevels) return Unary(p);
    uint32_t left = Binary(p, level + 1);
    // Right operands come from the next level up, which groups equal levels to the left: n-2-1
    // adds n, 2, n-2, 1 and (n-2)-1 as nodes 0 to 4.
    for (int op = OperatorOf(p.token, level); op >= 0 && !p.failed; op = OperatorOf(p.token, level)) {
        Next(p);
        const uint32_t right = Binary(p, level + 1);
        left = Add(p, static_cast<uint8_t>(op), left, right, 0, 0);
    }
    return left;
}

// condition ? a : b, right-associative, below every other operator.
uint32_t Choice(Parser& p) {
    if (!Enter(p)) return 0;
    uint32_t node = Binary(p, 1);
    if (p.token == kQuestion && !p.failed) {
        Next(p);
        const uint32_t whenTrue = Choice(p);
        if (p.token != kColon) p.failed = 1;
        Next(p);
        // Parsing a whole Choice here makes a ? b : c ? d : e read as a ? b : (c ? d : e). Each
        // further link of such a chain takes one more depth level.
        const uint32_t whenFalse = Choice(p);
        node = Add(p, kPluralChoice, node, whenTrue, whenFalse, 0);
    }
    --p.depth;
    return node;
}

// First place of key in the length bytes of text, or null.
const char* Find(const char* text, size_t length, const char* key) {
    const size_t keyLength = strlen(key);
    // Adding keyLength to i, rather than subtracting it from length, keeps the bound from wrapping
    // when text is shorter than key.
    for (size_t i = 0; i + keyLength <= length; ++i)
        if (memcmp(text + i, key, keyLength) == 0) return text + i;
    return nullptr;
}

// The recursion ends because an operator's operands have lower indexes than its own. Constants and
// n return before their unused zero operands are followed.
uint64_t Evaluate(const PluralNode* nodes, uint32_t at, uint64_t n) {
    const PluralNode& node = nodes[at];
    auto operand = [&](int k) { return Evaluate(nodes, node.operand[k], n); };
    switch (node.op) {
        case kPluralConstant: return node.value;
        case kPluralCount: return n;
        case kPluralNot: return operand(0) == 0;
        case kPluralChoice: return operand(0) ? operand(1) : operand(2);
        case kPluralAnd: return operand(0) && operand(1);
        case kPluralOr: return operand(0) || operand(1);
        default: break;
    }
    const uint64_t a = operand(0);
    const uint64_t b = operand(1);
    switch (node.op) {
        case kPluralMultiply: return a * b;
        case kPluralDivide: return b ? a / b : 0;
        case kPluralRemainder: return b ? a % b : 0;
        case kPluralAdd: return a + b;
        // Unsigned arithmetic wraps: for n = 0, n-1 is the largest 64-bit value, so n-1 < 5 is
        // false.
        case kPluralSubtract: return a - b;
        case kPluralLess: return a < b;
        case kPluralGreater: return a > b;
        case kPluralLessEqual: return a <= b;
        case kPluralGreaterEqual: return a >= b;
        case kPluralEqual: return a == b;
        case kPluralNotEqual: return a != b;
        default: return 0;
    }
}

}  // namespace

void PluralSetDefault(PluralRule* rule) {
    rule->forms = 2;
    rule->nodeCount = 3;
    // These are the nodes the parser would add for n != 1, in the same order, with the root last.
    rule->nodes[0] = PluralNode{0, {0, 0, 0}, kPluralCount};
    rule->nodes[1] = PluralNode{1, {0, 0, 0}, kPluralConstant};
    rule->nodes[2] = PluralNode{0, {0, 1, 0}, kPluralNotEqual};
}

int PluralParse(const char* text, size_t length, PluralRule* rule) {
    const char* forms = Find(text, length, "nplurals=");
    const char* plural = Find(text, length, "plural=");  // never inside "nplurals="
    if (!forms || !plural) {
        PluralSetDefault(rule);
        return 0;
    }
    const char* end = text + length;
    const char* at = forms + 9;
    while (at < end && (*at == ' ' || *at == '\t')) ++at;
    // The digit loop stops once count passes kPluralMaxForms, so a long number cannot overflow it:
    // 99999 stops at 99 and is refused.
    uint32_t count = 0;
    const char* digits = at;
    while (at < end && *at >= '0' && *at <= '9' && count <= kPluralMaxForms) count = count * 10 + static_cast<uint32_t>(*at++ - '0');
    if (at == digits || count == 0 || count > kPluralMaxForms) {
        PluralSetDefault(rule);
        return 0;
    }

    Parser p{plural + 7, end, rule, 0, 0, kEnd, 0};
    // Nodes go straight into the caller's rule, so any failure from here on has to end in
    // PluralSetDefault.
    rule->nodeCount = 0;
    rule->forms = count;
    Next(p);
    Choice(p);
    // Choice stops at the first token it cannot use, so leftover text, such as the second n of "n
    // n", shows here as a token other than kEnd.
    if (p.failed || p.token != kEnd || rule->nodeCount == 0) {
        PluralSetDefault(rule);
        return 0;
    }
    return 1;
}

uint32_t PluralForm(const PluralRule* rule, uint64_t count) {
    // Comparisons evaluate to 0 or 1, so under n != 1 a count of 1 gets form 0, while 0 and 5 get
    // form 1.
    const uint64_t form = Evaluate(rule->nodes, rule->nodeCount - 1, count);
    return form < rule->forms ? static_cast<uint32_t>(form) : 0;
}

int PluralRuleOf(const char* ruleText, uint32_t languageId, PluralRule* rule) {
    // An empty ruleText is not null: it gives the default rule and 0, without a look at the
    // built-in table.
    if (ruleText) return PluralParse(ruleText, strlen(ruleText), rule);
    const char* builtIn = PluralBuiltInRule(languageId);
    if (builtIn)
        PluralParse(builtIn, strlen(builtIn), rule);
    else
        PluralSetDefault(rule);
    return 1;
}
