// zltlang ini: the settings file for a table whose labels name their
// languages' IDs.
#include "ansi_code_pages.h"
#include "support/utf.h"
#include "commands.h"
#include "files.h"
#include "inputs.h"
#include "tool_platform.h"
#include "words.h"

namespace commands {

namespace {

using namespace cli;

// The cast matters: where char is signed, a byte such as 0xC3 is negative and would pass a plain
// comparison with 0x80. Empty text counts as ASCII.
bool IsAscii(const std::string& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// The settings file; false after saying what keeps a language from it.
bool SettingsOf(const table::Table& t, const std::string& path, std::string& out) {
    // Assigning drops whatever out held. NumberLangs counts every column, language 0 included, so
    // it matches the sections only when no language is skipped below.
    out = "; Written by zltlang ini from " + toolplatform::FileName(path) + ".\n[main]\nNumberLangs=" +
          std::to_string(t.labels.size()) + "\nDefaultLanguage=0\n";
    // A bad label does not end the loop, so one run names every language with a problem. After
    // false, out lacks those sections and must not be written.
    bool good = true;
    for (size_t k = 0; k < t.labels.size(); ++k) {
        const std::string& label = t.labels[k];
        const std::string where = path + ":1: language " + std::to_string(k) + " (\"" + label + "\"): ";
        // This test has to come before the cast below, which would turn -1 into the ID 0xFFFF.
        if (t.languageIds[k] < 0) {
            words::Say(where + "the label names no language ID; end it with one in brackets, as in "
                               "\"Deutsch [0x0407]\"");
            good = false;
            continue;
        }
        const uint16_t id = static_cast<uint16_t>(t.languageIds[k]);
        const int32_t codePage = ansi_code_pages::Of(id);
        if (codePage == 0) {
            words::Say(where + "Windows has no ANSI code page for the language ID " + words::Hex4(id) +
                       " (a language it writes only in Unicode, or an ID it does not know)");
            good = false;
            continue;
        }
        const std::string name = table::LabelName(label);
        // Only the name is searched, as the label's ID is already gone. A name like "A;B" would be
        // read back as "A".
        if (name.find("//") != std::string::npos || name.find(';') != std::string::npos) {
            words::Say(where + "the name holds \"//\" or \";\", where the library's reader cuts a value short");
            good = false;
            continue;
        }
        // k numbers both the table column and the section, so sections follow the column order. A
        // label "Deutsch [0x0407]" gives NAME=Deutsch and ACP=1252.
        out += "[" + words::SectionName(k) + "]\nNAME=" + name + "\nID=" + words::Hex4(id) +
               "\nACP=" + std::to_string(codePage) + "\n";
    }
    return good;
}

// text (UTF-8) as a UTF-16LE file with its byte-order mark, which Windows'
// profile calls and the library read whatever the system's code page; false
// when text is no UTF-8.
bool Utf16File(const std::string& text, std::string& out) {
    out = "\xFF\xFE";
    // The loop has no step of its own: DecodeUtf8 moves at past each character.
    for (size_t at = 0; at < text.size();) {
        uint32_t c;
        if (!DecodeUtf8(text.data(), text.size(), &at, &c)) return false;
        uint16_t units[2];
        // Two units come back for a character above U+FFFF, a surrogate pair; otherwise one.
        const int count = EncodeUtf16(c, units);
        for (int k = 0; k < count; ++k) {
            // Low byte first, as the mark FF FE announces: U+20AC becomes AC 20.
            out += static_cast<char>(units[k] & 0xFF);
            out += static_cast<char>(units[k] >> 8);
        }
    }
    return true;
}

int RunIni(const Arguments& a) {
    const std::string* out = nullptr;
    if (!OneInputAndOutput(a, "table", "ZLTlang.ini", out)) return kUsage;
    const std::string& path = a.positional[0];
    std::string bytes;
    table::Table t;
    if (!inputs::ReadTableFor(out, path, bytes, t)) return kProblem;
    std::string settings;
    // The whole text is built before anything is written, so a bad label never leaves a partial
    // settings file.
    if (!SettingsOf(t, path, settings)) {
        words::Say(path + ": nothing written");
        return kProblem;
    }
    // Names beyond ASCII are kept exactly only by a Unicode file.
    std::string written = settings;
    // ASCII text skips the conversion and is written as it is. The test covers the table's file
    // name too, which stands in the first line, so a name beyond ASCII there also leads to UTF-16.
    if (!IsAscii(settings) && !Utf16File(settings, written)) {
        words::Say(path + ": a language name is not UTF-8; nothing written");
        return kProblem;
    }
    return files::WriteOutput(out, written) ? kOk : kProblem;
}

}  // namespace

// A const object at namespace scope is private to its source file unless declared extern.
extern const Command kIni = {
    "ini",
    "zltlang ini TABLE.tsv -o ZLTlang.ini",
    "Writes the settings file for a table whose language labels end with their Windows language IDs in\n"
    "brackets (\"Deutsch [0x0407]\"): NumberLangs, DefaultLanguage 0, and for each language column a\n"
    "section Lang000, Lang001, ... with NAME (the label without the ID), ID and ACP, the ANSI code page\n"
    "Windows uses for that language ID (1252 for Western European languages, 1250 Central European,\n"
    "1251 Cyrillic, 932 Japanese, ...). A label without an ID, or an ID without an ANSI code page,\n"
    "writes nothing. The file is ASCII, or UTF-16LE with a byte-order mark when a name is not ASCII, so\n"
    "that every name reads exactly, whatever the system's code page. zltlang check --ini --table\n"
    "compares a settings file with the labels.\n"
    "\n"
    "  -o ZLTlang.ini   the file to write (- for standard output)\n",
    {"-o"},
    {},
    RunIni};

}  // namespace commands
