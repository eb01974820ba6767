/*
 * Parses printf format strings in UTF-16 and compares a translation with its base text by the
 * arguments they convert, not by how the directives are spelled. Read cuts one directive out of
 * the text and TypeOf names the type it takes. Parse passes these to a Builder, which assigns them
 * to argument positions and stops at the first contradiction. IsFormat, Mismatch, BaseFits and
 * Problem all rest on Parse, while Directives uses Read alone and so also works on texts that
 * Parse rejects.
 */
#include "printf_format.h"

#include "text.h"

namespace printf_format {

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Digits at text[at]; advances at. False when there are none or too many.
bool Number(std::u16string_view text, size_t& at, unsigned& value) {
    const size_t from = at;
    value = 0;
    while (at < text.size() && IsDigit(text[at])) {
        value = value * 10 + static_cast<unsigned>(text[at] - u'0');
        // Stops before value can overflow and leaves at on the digit that went too far. A width of
        // 12345 thus leaves the 5 to be taken as the conversion, and the directive is rejected.
        if (value > 9999) return false;
        ++at;
    }
    return at > from;
}

// "n$" at text[at]: the argument number. Leaves at unchanged when absent.
bool Position(std::u16string_view text, size_t& at, unsigned& position) {
    // Works on a copy because the digits may be a width: in "%5d" no $ follows the 5, so at stays
    // put and Read takes the 5 again.
    size_t p = at;
    unsigned n = 0;
    if (!Number(text, p, n) || p >= text.size() || text[p] != u'$' || n == 0) return false;
    position = n;
    at = p + 1;
    return true;
}

bool Starts(std::u16string_view text, size_t at, std::u16string_view prefix) {
    // substr throws when at is past the end, so callers must keep at <= text.size(). At the end
    // itself it gives an empty view, which matches no size.
    return text.substr(at, prefix.size()) == prefix;
}

// The size prefix at text[at]; advances at.
std::string Size(std::u16string_view text, size_t& at) {
    // Longer prefixes must come before their own beginnings. If "I" were tried before "I64",
    // "%I64d" would leave the 6 as its conversion.
    static const std::u16string_view kSizes[] = {u"I64", u"I32", u"hh", u"ll", u"h", u"l", u"L",
                                                 u"q",   u"j",   u"z",  u"t",  u"I", u"w"};
    for (std::u16string_view size : kSizes) {
        if (!Starts(text, at, size)) continue;
        at += size.size();
        std::string out;
        for (char16_t c : size) out.push_back(static_cast<char>(c));
        return out;
    }
    return "";
}

// The type of the argument a conversion takes; empty for no conversion.
// Sizes that printf reads alike are given one name.
std::string TypeOf(char16_t conversion, std::string size) {
    // Makes "%qd", "%Ld" and "%lld" all "ll int", so a translation may use any of them for
    // another.
    if (size == "q" || size == "L") size = "ll";
    std::string base;
    switch (conversion) {
        case u'd':
        case u'i': base = "int"; break;
        case u'o':
        case u'u':
        case u'x':
        case u'X': base = "unsigned int"; break;
        case u'e':
        case u'E':
        case u'f':
        case u'F':
        case u'g':
        case u'G':
        case u'a':
        case u'A':
            // "%lf" and "%f" both take a double, but "%Lf" stays apart as "ll double".
            if (size == "l") size.clear();
            base = "double";
            break;
        case u'c':
        case u'C':
        case u's':
        case u'S': {
            // %lc and %ls are wide in every printf; %C and %S, as Microsoft's
            // printf family reads them, of the other width than the function's
            // (narrow in _snwprintf), so neither is the other.
            const bool wide = size == "l";
            const bool other = conversion == u'C' || conversion == u'S';
            // The l is already expressed by "wide", so "%ls" becomes "wide string" and not "l wide
            // string".
            if (size == "l") size.clear();
            const bool character = conversion == u'c' || conversion == u'C';
            base = std::string(wide ? "wide " : other ? "other-width " : "") + (character ? "char" : "string");
            break;
        }
        case u'p': base = "pointer"; break;
        case u'n': base = "count pointer"; break;
        default: return "";
    }
    return size.empty() ? base : size + " " + base;
}

// Collects argument types across the directives of one text. Entry i of out.arguments is argument
// i + 1, and an empty type means that nothing has converted it so far.
struct Builder {
    Format& out;
    bool numbered = false;
    bool unnumbered = false;
    unsigned next = 1;  // the next unnumbered argument

    bool Fail(std::string why) {
        out.valid = false;
        out.problem = std::move(why);
        return false;
    }

    // Gives argument position (0: the next unnumbered one) the type.
    bool Use(unsigned position, const std::string& type, const std::string& directive) {
        if (position == 0) {
            unnumbered = true;
            position = next++;
        } else {
            numbered = true;
        }
        if (numbered && unnumbered) return Fail("it mixes numbered (%n$) and unnumbered directives");
        // Numbered directives may come in any order, so "%2$s" first leaves argument 1 as an empty
        // gap to be filled later. The reference below is taken after the resize, which can move
        // the elements.
        if (out.arguments.size() < position) out.arguments.resize(position);
        Argument& a = out.arguments[position - 1];
        if (a.type.empty()) {
            a.type = type;
            a.directive = directive;
        } else if (a.type != type) {
            return Fail("argument " + std::to_string(position) + " is converted both by " + a.directive + " and by " +
                        directive);
        }
        return true;
    }
};

std::string Utf8(std::u16string_view units) { return text::Utf16ToUtf8(units); }

// One directive that starts with the % at text[start].
struct Directive {
    size_t end = 0;          // just past it
    bool percent = false;    // %%
    unsigned position = 0;   // n of %n$, or 0
    bool star[2] = {false, false};  // width, precision given by an argument
    unsigned starPosition[2] = {0, 0};
    std::string type;        // empty: no conversion (not a directive)
};

// In "%2$-*1$.3lld" this finds position 2, a width taken from argument 1, a precision that is
// skipped, and the type "ll int".
Directive Read(std::u16string_view text, size_t start) {
    Directive d;
    size_t at = start + 1;
    if (at < text.size() && text[at] == u'%') {
        d.percent = true;
        d.end = at + 1;
        return d;
    }
    Position(text, at, d.position);
    while (at < text.size() && std::u16string_view(u"-+ #0'").find(text[at]) != std::u16string_view::npos) ++at;
    // A width and a precision: digits, or * taking an int argument.
    for (int part = 0; part < 2; ++part) {
        if (part == 1) {
            if (at >= text.size() || text[at] != u'.') break;
            ++at;
        }
        if (at < text.size() && text[at] == u'*') {
            ++at;
            d.star[part] = true;
            Position(text, at, d.starPosition[part]);
        } else {
            unsigned ignored = 0;
            // The result is ignored because the digits are optional: "%d" has no width, and "%.f"
            // is a valid precision without digits.
            Number(text, at, ignored);
        }
    }
    const std::string size = Size(text, at);
    if (at < text.size()) d.type = TypeOf(text[at], size);
    // When the text ends inside a directive, end is one past the text. The type is empty then, and
    // callers use such an end only as a substr length, which is clamped.
    d.end = at + 1;
    return d;
}

}  // namespace

Format Parse(std::u16string_view text) {
    Format out;
    out.valid = true;
    Builder b{out};
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] != u'%') continue;
        const Directive d = Read(text, at);
        const std::string shown = Utf8(text.substr(at, d.end - at));
        if (d.percent) {
            ++out.percents;
        } else if (d.type.empty()) {
            b.Fail("\"" + shown + "\" is not a directive (write %% for a percent sign)");
            return out;
        } else {
            ++out.directives;
            // printf takes width and precision before the value, so "%*.*f" must yield int, int,
            // double in that order.
            for (int part = 0; part < 2; ++part)
                if (d.star[part] && !b.Use(d.starPosition[part], "int", shown)) return out;
            if (!b.Use(d.position, d.type, shown)) return out;
        }
        // The loop's ++at then lands just past the directive. Without this the second % of "%%d"
        // would start a directive of its own.
        at = d.end - 1;
    }
    // A gap as in "%1$d %3$s" is an error, since printf cannot step over argument 2 without
    // knowing its type.
    for (size_t i = 0; i < out.arguments.size(); ++i)
        if (out.arguments[i].type.empty()) {
            b.Fail("no directive converts argument " + std::to_string(i + 1));
            return out;
        }
    return out;
}

// Spans are half-open and count UTF-16 units. In "50%, %d" the first % is no directive and is
// passed over, which leaves the single span (5, 7).
std::vector<std::pair<size_t, size_t>> Directives(std::u16string_view text) {
    std::vector<std::pair<size_t, size_t>> spans;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] != u'%') continue;
        const Directive d = Read(text, at);
        if (!d.percent && d.type.empty()) continue;
        spans.emplace_back(at, d.end);
        at = d.end - 1;
    }
    return spans;
}

// A lone "%%" is enough, because printf would change that text. The space flag counts as well:
// "100% sure" contains "% s" and is a format.
bool IsFormat(std::u16string_view text) {
    const Format f = Parse(text);
    return f.valid && (f.directives > 0 || f.percents > 0);
}

std::string Mismatch(std::u16string_view base, std::u16string_view translation) {
    const Format want = Parse(base);
    const Format got = Parse(translation);
    if (!got.valid) return "the translation is not a valid format: " + got.problem;
    // This test must precede the loop, which indexes both lists by the size of the first.
    if (got.arguments.size() != want.arguments.size())
        return "the base text converts " + std::to_string(want.arguments.size()) + " argument" +
               (want.arguments.size() == 1 ? "" : "s") + ", the translation " + std::to_string(got.arguments.size());
    for (size_t i = 0; i < want.arguments.size(); ++i) {
        // "%s %d" and "%2$d %1$s" agree here, as both give string, int.
        if (want.arguments[i].type == got.arguments[i].type) continue;
        return "argument " + std::to_string(i + 1) + " is " + want.arguments[i].directive + " (" +
               want.arguments[i].type + ") in the base text but " + got.arguments[i].directive + " (" +
               got.arguments[i].type + ") in the translation";
    }
    return "";
}

bool BaseFits(std::u16string_view base, Mark mark, std::string& problem) {
    problem.clear();
    // Under kC a text without any percent sign also fails, with problem left empty because Parse
    // finds nothing wrong in it.
    if (mark != Mark::kC || IsFormat(base)) return true;
    problem = Parse(base).problem;
    return false;
}

std::string Problem(std::u16string_view base, std::u16string_view translation, Mark mark) {
    if (mark == Mark::kNone || translation.empty()) return "";
    // With kC even a base without directives is held to a strict comparison, so a stray % in the
    // translation is reported. A kC base that does not parse falls through to the looser check
    // below; BaseFits is what reports it.
    if (IsFormat(base) || (mark == Mark::kC && Parse(base).valid)) return Mismatch(base, translation);
    const Format got = Parse(translation);
    // For a base that is ordinary text, a translation such as "100%" or "%%" passes, and only one
    // that parses and converts arguments, like "%d", is a problem.
    if (!got.valid || got.arguments.empty()) return "";
    return "the base text converts no argument, but the translation converts " + std::to_string(got.arguments.size()) +
           " (" + got.arguments[0].directive + (got.arguments.size() > 1 ? ", ..." : "") +
           "): printf would read arguments that are never passed";
}

}  // namespace printf_format
