/*
 * Reads PO text into a catalogue and writes a catalogue back as PO text. Reading goes line by line
 * through a parser that gathers one entry at a time and hands it over when a blank line, the start
 * of the next entry or the end of the input closes it. Encoding and charset are looked at only
 * once the whole text has parsed without a problem. Writing uses the same escapes and comment
 * prefixes that the parser understands, and separates entries by the blank line that ends them on
 * reading.
 */
#include "po.h"

#include <cstdio>

#include "support/ascii.h"
#include "text.h"

namespace po {

bool Message::HasFlag(std::string_view flag) const {
    for (const std::string& f : flags)
        if (f == flag) return true;
    return false;
}

namespace {

// Line ends are left out on purpose: Read has removed them already, and a carriage return in the
// middle of a line counts as content.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }

std::string Trim(std::string_view s) {
    size_t b = 0;
    size_t e = s.size();
    while (b < e && IsSpace(s[b])) ++b;
    while (e > b && IsSpace(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && AsciiEqualNoCase(a.data(), b.data(), a.size());
}

// The order matters, as the parser compares stages with ">": they stand in the order in which an
// entry's keywords may appear.
enum Stage { kNone, kContext, kId, kPlural, kString };

// Holds the state between lines. stage tells which keyword of the entry came last, and target is
// null until a keyword has been accepted. Both target pointers lead into the parser's own members,
// so Finish resets them whenever it replaces current. The bytes, catalogue and error list belong
// to the caller and must outlive the parser.
struct Parser {
    Parser(std::string_view b, Catalog& o, std::vector<Diagnostic>& e) : bytes(b), out(o), errors(e) {}

    std::string_view bytes;
    Catalog& out;
    std::vector<Diagnostic>& errors;
    bool full = false;

    Message current;
    Stage stage = kNone;
    std::string* target = nullptr;  // the string a continuation line extends
    std::string* previousTarget = nullptr;  // the one a "#|" continuation extends
    std::string raw;        // the comment lines of the entry being read, as written
    bool obsolete = false;  // its lines are "#~" ones
    std::string previousContext;  // read, not kept

    void Report(unsigned line, size_t lineStart, size_t at, std::string message) {
        diag::Report(errors, full, bytes, line, lineStart, at, std::move(message));
    }

    // Ends the entry being read, if any. Comments alone make no entry.
    void Finish(unsigned line, size_t lineStart) {
        previousTarget = nullptr;
        // raw gathers every comment line of the entry, but it is kept only when one of them was a
        // "#~" line. Plain comments standing in the same group are kept along with it.
        if (obsolete) out.obsolete.push_back(raw);
        obsolete = false;
        raw.clear();
        // Comments and flags have been stored in current by now although no keyword followed.
        // Without this reset they would attach to the next entry across the blank line.
        if (stage == kNone) {
            current = Message();
            target = nullptr;
            return;
        }
        if (stage != kString)
            Report(line, lineStart, lineStart,
                   "the entry that starts on line " + std::to_string(current.line) + " has no msgstr");
        else
            out.messages.push_back(std::move(current));
        // Gives the moved-from message a defined, empty state before the next entry is read into
        // it.
        current = Message();
        stage = kNone;
        target = nullptr;
    }

    // A string literal at bytes[at], up to the line's end. Appends its value.
    bool Literal(unsigned line, size_t lineStart, size_t at, size_t end, std::string& value) {
        while (at < end && IsSpace(bytes[at])) ++at;
        if (at >= end || bytes[at] != '"') {
            Report(line, lineStart, at, "a string in double quotes is expected here");
            return false;
        }
        ++at;
        // Characters go straight into value, so a failure leaves the part read so far. For entry
        // strings the reported error makes Read fail anyway; Previous clears its string itself.
        for (;;) {
            if (at >= end) {
                Report(line, lineStart, at, "the string is not closed with a double quote");
                return false;
            }
            const char c = bytes[at];
            if (c == '"') {
                ++at;
                break;
            }
            if (c != '\\') {
                value.push_back(c);
                ++at;
                continue;
            }
            const size_t escapeAt = at;
            if (at + 1 >= end) {
                Report(line, lineStart, escapeAt, "the string ends in a backslash");
                return false;
            }
            const char e = bytes[at + 1];
            at += 2;
            switch (e) {
                case 'n': value.push_back('\n'); break;
                case 't': value.push_back('\t'); break;
                case 'r': value.push_back('\r'); break;
                case 'a': value.push_back('\a'); break;
                case 'b': value.push_back('\b'); break;
                case 'f': value.push_back('\f'); break;
                case 'v': value.push_back('\v'); break;
                case '\\': value.push_back('\\'); break;
                case '"': value.push_back('"'); break;
                case '\'': value.push_back('\''); break;
                case '?': value.push_back('?'); break;
                case 'x': {
                    unsigned v = 0;
                    size_t digits = 0;
                    // At most two digits are taken, so "\x414" is the character 0x41 followed by a
                    // plain "4".
                    while (at < end && digits < 2) {
                        const char h = bytes[at];
                        const int d = HexDigitValue(h);
                        if (d < 0) break;
                        v = v * 16 + static_cast<unsigned>(d);
                        ++at;
                        ++digits;
                    }
                    if (digits == 0) {
                        Report(line, lineStart, escapeAt, "\\x must be followed by hexadecimal digits");
                        return false;
                    }
                    value.push_back(static_cast<char>(v));
                    break;
                }
                default:
                    if (e >= '0' && e <= '7') {
                        // e is the first digit, and up to two more follow: "\101" gives 1 * 64 + 0
                        // * 8 + 1 = 65, while "\777" gives 511, which does not fit in a byte.
                        unsigned v = static_cast<unsigned>(e - '0');
                        for (size_t digits = 1; digits < 3 && at < end && bytes[at] >= '0' && bytes[at] <= '7';
                             ++digits)
                            v = v * 8 + static_cast<unsigned>(bytes[at++] - '0');
                        if (v > 0xFF) {
                            Report(line, lineStart, escapeAt, "the octal escape is above \\377");
                            return false;
                        }
                        value.push_back(static_cast<char>(v));
                        break;
                    }
                    Report(line, lineStart, escapeAt, "this backslash starts no escape that PO files know");
                    return false;
            }
        }
        while (at < end && IsSpace(bytes[at])) ++at;
        if (at < end) {
            Report(line, lineStart, at, "nothing may follow the closing double quote");
            return false;
        }
        return true;
    }

    // A "#|" line: the previous msgctxt, msgid or msgid_plural, or a
    // continuation of one. Being a comment, a line that reads as none of
    // them is no error: it is left out, with what it continues.
    void Previous(unsigned line, size_t lineStart, size_t at, size_t end) {
        at += 2;
        while (at < end && IsSpace(bytes[at])) ++at;
        size_t from = at;
        // A line that opens with a quote goes on with the string of the "#|" line before it, so
        // previousTarget stays as it is.
        if (at >= end || bytes[at] != '"') {
            size_t word = at;
            while (word < end && !IsSpace(bytes[word]) && bytes[word] != '"') ++word;
            const std::string_view keyword = bytes.substr(at, word - at);
            // An unknown keyword sets this to null, which makes the quoted lines that continue it
            // be skipped too.
            previousTarget = keyword == "msgid"          ? &current.previousId
                             : keyword == "msgid_plural" ? &current.previousIdPlural
                             : keyword == "msgctxt"      ? &previousContext
                                                         : nullptr;
            // A repeated keyword replaces the earlier value instead of adding to it.
            if (previousTarget) previousTarget->clear();
            from = word;
        }
        if (!previousTarget) return;
        // Literal reports its problems as errors, so the state before it is noted and put back on
        // failure. With two errors before and a third added by Literal, the list is cut to two
        // again, and full is restored in case that report had set it.
        const size_t reported = errors.size();
        const bool wasFull = full;
        if (Literal(line, lineStart, from, end, *previousTarget)) return;
        errors.resize(reported);
        full = wasFull;
        previousTarget->clear();
        previousTarget = nullptr;
    }

    // Expects a line that starts with "#"; the second character selects the kind. "#, fuzzy,
    // c-format" adds the two flags "fuzzy" and "c-format", and empty pieces between commas are
    // dropped.
    void Comment(std::string_view line) {
        if (line.size() >= 2 && line[1] == ',') {
            std::string_view rest = line.substr(2);
            while (!rest.empty()) {
                const size_t comma = rest.find(',');
                std::string flag = Trim(rest.substr(0, comma));
                if (!flag.empty()) current.flags.push_back(flag);
                if (comma == std::string_view::npos) break;
                rest.remove_prefix(comma + 1);
            }
        } else if (line.size() >= 2 && line[1] == '.') {
            current.extracted.push_back(Trim(line.substr(2)));
        } else if (line.size() >= 2 && line[1] == ':') {
            current.references.push_back(Trim(line.substr(2)));
        } else {
            std::string_view rest = line.substr(1);
            // Only one space is taken off, so deeper indentation survives; CommentLines puts that
            // one space back.
            if (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
            current.comments.emplace_back(rest);
        }
    }

    void Line(unsigned line, size_t lineStart, size_t end) {
        size_t at = lineStart;
        while (at < end && IsSpace(bytes[at])) ++at;
        // A blank line is what ends an entry, even an incomplete one, which Finish then reports.
        if (at == end) {
            Finish(line, lineStart);
            return;
        }
        const std::string_view rest = bytes.substr(at, end - at);
        if (rest[0] == '#') {
            // A comment after a complete entry belongs to the next one.
            if (stage == kString) Finish(line, lineStart);
            // Past this point stage is kNone, so comments can only stand before the first keyword
            // of an entry.
            if (stage != kNone) {
                Report(line, lineStart, at, "a comment inside an entry");
                return;
            }
            // Taken with its leading blanks and before the line is interpreted, so that obsolete
            // entries can be written back with their text unchanged.
            raw += std::string(bytes.substr(lineStart, end - lineStart)) + "\n";
            if (rest.size() >= 2 && rest[1] == '~') {
                obsolete = true;
            } else if (rest.size() >= 2 && rest[1] == '|') {
                Previous(line, lineStart, at, end);
            } else {
                Comment(rest);
            }
            return;
        }
        // A keyword directly after "#~" lines starts a live entry. Closing the obsolete one first
        // keeps its lines apart and stops the new entry from being marked obsolete.
        if (obsolete) Finish(line, lineStart);
        if (rest[0] == '"') {
            // target is null at the start of the input and after each Finish, so a string cannot
            // continue across a blank line.
            if (!target) {
                Report(line, lineStart, at, "a continued string without a keyword before it");
                return;
            }
            Literal(line, lineStart, at, end, *target);
            return;
        }
        size_t word = at;
        while (word < end && !IsSpace(bytes[word]) && bytes[word] != '"') ++word;
        const std::string_view keyword = bytes.substr(at, word - at);
        // Closes a complete entry first, which puts stage back to kNone, then refuses when a
        // keyword later than from has been read. msgid passes kContext and so may open an entry or
        // follow msgctxt; msgctxt passes kNone and may only open one. The entry's line is set by
        // its first keyword alone.
        auto start = [&](Stage from) {
            if (stage == kString) Finish(line, lineStart);
            if (stage > from) return false;
            if (stage == kNone) current.line = line;
            return true;
        };
        if (keyword == "msgctxt") {
            if (!start(kNone)) {
                Report(line, lineStart, at, "msgctxt must come first in an entry");
                return;
            }
            stage = kContext;
            current.hasContext = true;
            target = &current.context;
        } else if (keyword == "msgid") {
            if (!start(kContext)) {
                Report(line, lineStart, at, "a second msgid in the same entry");
                return;
            }
            stage = kId;
            target = &current.id;
        } else if (keyword == "msgid_plural") {
            // start is not used here, because this keyword cannot open an entry: nothing but a
            // msgid may stand directly before it.
            if (stage != kId) {
                Report(line, lineStart, at, "msgid_plural must follow msgid");
                return;
            }
            stage = kPlural;
            current.hasPlural = true;
            target = &current.idPlural;
        } else if (keyword == "msgstr") {
            if (stage != kId) {
                Report(line, lineStart, at,
                       stage == kPlural ? "an entry with msgid_plural needs msgstr[0], msgstr[1], ..."
                                        : "msgstr must follow msgid");
                return;
            }
            stage = kString;
            current.strings.emplace_back();
            target = &current.strings.back();
        } else if (keyword.substr(0, 7) == "msgstr[" && keyword.size() > 8 && keyword.back() == ']') {
            uint32_t n = 0;
            const std::string_view digits = keyword.substr(7, keyword.size() - 8);
            // Leading zeros are refused, so each index has one spelling: "0" is read, "00" and
            // "01" are not.
            if (!text::ParseUnsigned(digits, 1000, n) || (digits[0] == '0' && digits.size() > 1)) {
                Report(line, lineStart, at, "the plural form index is not a number");
                return;
            }
            // The index must equal the number of strings read so far, which makes the forms run 0,
            // 1, 2 without gaps or repeats. The hasPlural test keeps msgstr[1] from following a
            // plain msgstr.
            if (!(stage == kPlural || (stage == kString && current.hasPlural)) || n != current.strings.size()) {
                Report(line, lineStart, at, "msgstr[" + std::to_string(n) + "] is out of place");
                return;
            }
            stage = kString;
            current.strings.emplace_back();
            // Must be taken after emplace_back, as growing the vector can move the strings and
            // leave an older pointer dangling.
            target = &current.strings.back();
        } else {
            Report(line, lineStart, at,
                   "a keyword (msgctxt, msgid, msgid_plural, msgstr), a string or a comment is expected");
            return;
        }
        // Reading starts where the keyword ended, so a quote may follow it without a space.
        Literal(line, lineStart, word, end, *target);
    }
};

// Strings must be UTF-8; problems are reported at the entry's first line.
void CheckUtf8(const Message& m, std::vector<Diagnostic>& errors) {
    auto check = [&](const std::string& value, const char* what) {
        // The conversion is run only for its verdict; the converted text is dropped.
        std::u16string ignored;
        if (!text::Utf8ToUtf16(value, ignored))
            errors.push_back(diag::AtLine(m.line, 1, std::string(what) + " is not valid UTF-8"));
    };
    check(m.context, "msgctxt");
    check(m.id, "msgid");
    check(m.idPlural, "msgid_plural");
    for (const std::string& s : m.strings) check(s, "msgstr");
}

std::string Escaped(std::string_view value) {
    std::string out = "\"";
    for (char c : value) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\a': out += "\\a"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\v': out += "\\v"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                    char octal[8];
                    // Three digits are written even for small values, so a digit that follows
                    // cannot join the escape: byte 1 before "7" becomes "\0017", which Literal
                    // reads as 1 and then "7".
                    std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned>(static_cast<unsigned char>(c)));
                    out += octal;
                } else {
                    out.push_back(c);
                }
        }
    }
    return out + "\"";
}

}  // namespace

// Returns true only when errors stays empty. On false, out may still hold the entries read up to
// then.
bool Read(std::string_view bytes, Catalog& out, std::vector<Diagnostic>& errors) {
    out = Catalog();
    errors.clear();
    Parser parser(bytes, out, errors);
    size_t at = 0;
    // A byte order mark is stepped over before the first line starts, so it neither hides the
    // first keyword nor shifts the columns.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") at = 3;
    unsigned line = 0;
    size_t lineStart = at;
    while (at < bytes.size() && !parser.full) {
        ++line;
        lineStart = at;
        size_t end = bytes.find('\n', at);
        if (end == std::string_view::npos) end = bytes.size();
        // Steps over the line break; a last line without one leaves at on the end of the input,
        // which stops the loop.
        at = end < bytes.size() ? end + 1 : end;
        size_t contentEnd = end;
        if (contentEnd > lineStart && bytes[contentEnd - 1] == '\r') --contentEnd;
        parser.Line(line, lineStart, contentEnd);
    }
    // The last entry may have no blank line after it. Once the error list is full, reading has
    // stopped midway, and ending the entry would say nothing about the file.
    if (!parser.full) parser.Finish(line, lineStart);
    if (!errors.empty()) return false;

    for (const Message& m : out.messages) {
        CheckUtf8(m, errors);
        if (m.IsHeader()) {
            const std::string type = HeaderField(m.strings.empty() ? "" : m.strings[0], "Content-Type");
            const size_t charset = type.find("charset=");
            if (charset != std::string::npos) {
                // "text/plain; charset=UTF-8" leaves "UTF-8", as "charset=" is 8 characters long.
                // A header without a charset is accepted and relies on the UTF-8 check alone.
                const std::string name = Trim(type.substr(charset + 8));
                if (!EqualsIgnoringCase(name, "UTF-8") && !EqualsIgnoringCase(name, "UTF8"))
                    errors.push_back(diag::AtLine(
                        m.line, 1, "the file is in the charset \"" + name + "\"; only UTF-8 PO files are read"));
            }
        }
        if (errors.size() >= kMaxDiagnostics) break;
    }
    return errors.empty();
}

// A value with a line break before its end is spread over several lines, one per line of text,
// after an empty first string. "a\nb" gives "", "a\n" and "b" on three lines, while "a\n" stays on
// one.
std::string Quote(std::string_view value) {
    const size_t inner = value.find('\n');
    if (inner == std::string_view::npos || inner + 1 == value.size()) return Escaped(value);
    std::string out = "\"\"";
    while (!value.empty()) {
        const size_t cut = value.find('\n');
        const size_t length = cut == std::string_view::npos ? value.size() : cut + 1;
        out += "\n" + Escaped(value.substr(0, length));
        value.remove_prefix(length);
    }
    return out;
}

namespace {

// Comment lines that gettext's tools and translate-toolkit read back as
// they were written: a line break in text starts another line with the
// same prefix; other control characters, NEL and the Unicode line and
// paragraph separators, which some readers take for line breaks, are
// written as \uXXXX; a line ending in a backslash gets a space, since the
// readers join a backslash at the end of a line with the next line.
std::string CommentLines(std::string_view prefix, std::string_view text) {
    std::string out;
    // Runs at least once, so an empty comment still gives a line with its prefix.
    for (;;) {
        const size_t cut = text.find('\n');
        const std::string_view line = text.substr(0, cut);
        std::string shown;
        for (size_t i = 0; i < line.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(line[i]);
            unsigned escape = 0;
            size_t length = 0;
            if ((c < 0x20 && c != '\t') || c == 0x7F) {
                length = 1;
                escape = c;
            } else if (line.substr(i, 2) == "\xC2\x85") {
                escape = 0x85;
                length = 2;
            } else if (line.substr(i, 3) == "\xE2\x80\xA8" || line.substr(i, 3) == "\xE2\x80\xA9") {
                escape = line[i + 2] == '\xA8' ? 0x2028 : 0x2029;
                length = 3;
            }
            // A length of 0 marks a byte that needs no escape and is copied as it is.
            if (length == 0) {
                shown.push_back(line[i]);
                continue;
            }
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04X", escape);
            shown += hex;
            i += length - 1;
        }
        if (!shown.empty() && shown.back() == '\\') shown.push_back(' ');
        out += std::string(prefix);
        // The other prefixes end in a space already. For a plain comment the space also keeps a
        // text starting with "." or ":" from being read back as another kind of comment.
        if (!shown.empty()) out += (prefix == "#" ? " " : "") + shown;
        out += "\n";
        if (cut == std::string_view::npos) break;
        text.remove_prefix(cut + 1);
    }
    return out;
}

}  // namespace

std::string Write(const Catalog& catalog) {
    std::string out;
    for (const Message& m : catalog.messages) {
        if (!out.empty()) out += "\n";
        for (const std::string& c : m.comments) out += CommentLines("#", c);
        for (const std::string& c : m.extracted) out += CommentLines("#. ", c);
        for (const std::string& c : m.references) out += CommentLines("#: ", c);
        if (!m.flags.empty()) {
            out += "#,";
            for (size_t i = 0; i < m.flags.size(); ++i) out += (i ? ", " : " ") + m.flags[i];
            out += "\n";
        }
        auto previous = [&](const char* keyword, const std::string& value) {
            if (value.empty()) return;
            // Quote may spread a value over several lines, and each needs the "#| " prefix to
            // remain a comment. Line breaks within the value are written as escapes by then, so
            // the search finds only the breaks between quoted lines.
            std::string quoted = std::string("#| ") + keyword + " " + Quote(value);
            for (size_t at = quoted.find('\n'); at != std::string::npos; at = quoted.find('\n', at + 1))
                quoted.insert(at + 1, "#| ");
            out += quoted + "\n";
        };
        previous("msgid", m.previousId);
        previous("msgid_plural", m.previousIdPlural);
        // The flag decides, not the text, so an empty msgctxt is written and stays distinct from
        // none.
        if (m.hasContext) out += "msgctxt " + Quote(m.context) + "\n";
        out += "msgid " + Quote(m.id) + "\n";
        if (m.hasPlural) {
            out += "msgid_plural " + Quote(m.idPlural) + "\n";
            for (size_t i = 0; i < m.strings.size(); ++i)
                out += "msgstr[" + std::to_string(i) + "] " + Quote(m.strings[i]) + "\n";
        } else {
            // A message without strings gets an empty msgstr, since the parser refuses an entry
            // that has none.
            out += "msgstr " + Quote(m.strings.empty() ? "" : m.strings[0]) + "\n";
        }
    }
    // These blocks carry their own line ends and come after all live messages, wherever they stood
    // when read.
    for (const std::string& o : catalog.obsolete) {
        if (!out.empty()) out += "\n";
        out += o;
    }
    return out;
}

// The first matching line wins, and an absent field gives the same empty string as an empty one.
std::string HeaderField(std::string_view header, std::string_view name) {
    while (!header.empty()) {
        const size_t cut = header.find('\n');
        std::string_view line = header.substr(0, cut);
        // The colon must follow the name directly, so "Language" does not match "Language-Team:
        // ...", which has "-" at index 8. The length test comes first to keep that index inside
        // the line.
        if (line.size() > name.size() && line[name.size()] == ':' &&
            EqualsIgnoringCase(line.substr(0, name.size()), name))
            return Trim(line.substr(name.size() + 1));
        if (cut == std::string_view::npos) break;
        header.remove_prefix(cut + 1);
    }
    return "";
}

}  // namespace po
