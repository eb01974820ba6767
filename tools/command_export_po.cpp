// zltlang export-po: one language of an MLG file as a PO file to translate.
#include <ctime>
#include <filesystem>
#include <map>

#include "catalogue.h"
#include "commands.h"
#include "files.h"
#include "inputs.h"
#include "po.h"
#include "text.h"
#include "words.h"

namespace commands {

namespace {

using namespace cli;
using words::Say;
namespace fs = std::filesystem;

// The text of the first entry of each id, as lookups see it.
std::map<uint16_t, std::u16string> TextsOf(const mlg::Block& block) {
    // emplace leaves an id that is already in the map alone, which is what makes the first entry
    // win; assigning through the index operator would let the last duplicate win. The map also
    // gives the ids in ascending order, and the PO messages inherit that order.
    std::map<uint16_t, std::u16string> texts;
    for (const mlg::Entry& e : block.entries) texts.emplace(e.id, catalogue::Visible(e.text));
    return texts;
}

// The conversion is done only for its lossy flag and the UTF-8 result is dropped. RunExportPo asks
// this before it converts a text for the file, so no replacement character slips into a msgid or
// msgstr.
bool HasUnpaired(const std::u16string& units) {
    bool lossy = false;
    text::Utf16ToUtf8(units, &lossy);
    return lossy;
}

// gmtime_r breaks the time down in UTC, so the offset +0000 can be literal text in the format. The
// result has 10 characters of date, a space, 5 of time and 5 of offset, 21 in all, and fits the
// buffer of 32 with its terminator.
std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M+0000", &parts);
    return text;
}

// The base block drives the export: each id with a text there becomes one message, and the block
// of language K only supplies msgstr. An id found only in language K is therefore not exported.
// The catalog is complete in memory before WriteFile is called.
int RunExportPo(const Arguments& a) {
    if (a.positional.size() != 1) return UsageError(a.command, "export-po takes one MLG file");
    const std::string* out = a.Value("-o");
    const std::string* lang = a.Value("--lang");
    if (!out) return UsageError(a.command, "export-po needs -o FILE.po");
    if (!lang) return UsageError(a.command, "export-po needs --lang K, the language index to translate");
    size_t k = 0;
    size_t base = 0;
    if (!ParseLanguageIndex(a.command, "--lang", *lang, k)) return kUsage;
    if (const std::string* b = a.Value("--base"))
        if (!ParseLanguageIndex(a.command, "--base", *b, base)) return kUsage;
    const std::string& path = a.positional[0];
    std::vector<uint8_t> bytes;
    catalogue::FileReading file;
    if (!inputs::ReadMlg(path, bytes, file)) return kProblem;
    // Whether the blocks exist can only be told once the file is read, so this test is separate
    // from the parsing of the options. With 3 blocks present, 0 to 2 pass and 3 is refused. The
    // dereferences of file.blocks below depend on it.
    for (size_t wanted : {base, k}) {
        if (wanted >= file.present) {
            Say(path + ": there is no block for language " + std::to_string(wanted) + " (the file has blocks 0 to " +
                std::to_string(file.present - 1) + ")");
            return kProblem;
        }
    }
    const std::map<uint16_t, std::u16string> source = TextsOf(*file.blocks[base]);
    const std::map<uint16_t, std::u16string> target = TextsOf(*file.blocks[k]);

    po::Catalog catalog;
    po::Message header;
    header.comments = {"Texts of " + fs::path(path).filename().string() + ", language " + std::to_string(k) +
                           ", translated from language " + std::to_string(base) + ".",
                       "msgctxt is the string id; zltlang import-po puts the translations back into the table."};
    const std::string* code = a.Value("--language");
    header.strings = {"Project-Id-Version: " + fs::path(path).filename().string() + "\n" +
                      "PO-Revision-Date: " + UtcNow() + "\n" + "Last-Translator: \n" + "Language-Team: \n" +
                      "Language: " + (code ? *code : std::string()) + "\n" + "MIME-Version: 1.0\n" +
                      "Content-Type: text/plain; charset=UTF-8\n" + "Content-Transfer-Encoding: 8bit\n" +
                      "X-Generator: zltlang\n" + "X-ZLTlang-Language: " + std::to_string(k) + "\n" +
                      "X-ZLTlang-Base: " + std::to_string(base) + "\n"};
    // A PO file keeps its header in the msgstr of a first entry whose msgid is empty, so this
    // message gets no id or context and must be added before the texts.
    catalog.messages.push_back(header);

    size_t translated = 0, untranslated = 0, fuzzy = 0;
    for (const auto& [id, units] : source) {
        if (units.empty()) continue;  // nothing to translate
        if (HasUnpaired(units)) {
            Say(path + ": warning: id " + std::to_string(id) + " is left out: its text in language " +
                std::to_string(base) + " holds an unpaired surrogate, which a PO file cannot carry");
            continue;
        }
        po::Message m;
        m.hasContext = true;
        // PO messages are identified by context and msgid together. With the string id as context,
        // two ids that both read "OK" stay separate messages and can be translated differently.
        m.context = std::to_string(id);
        m.id = text::Utf16ToUtf8(units);
        std::string translation;
        auto it = target.find(id);
        if (it != target.end() && !it->second.empty()) {
            // Unlike an unpaired surrogate in the base text, one in the translation does not drop
            // the message: translation stays empty, so the text is offered for translation and
            // counted as untranslated.
            if (HasUnpaired(it->second)) {
                Say(path + ": warning: id " + std::to_string(id) + " is exported untranslated: its text in language " +
                    std::to_string(k) + " holds an unpaired surrogate, which a PO file cannot carry");
            } else {
                translation = text::Utf16ToUtf8(it->second);
            }
        }
        m.strings = {translation};
        if (translation.empty()) {
            ++untranslated;
        } else {
            // msgfmt --check wants both texts to begin and end alike with a
            // line break; a translation that does not is left for review.
            const bool startsAlike = (m.id.front() == '\n') == (translation.front() == '\n');
            const bool endsAlike = (m.id.back() == '\n') == (translation.back() == '\n');
            if (!startsAlike || !endsAlike) {
                m.flags.push_back("fuzzy");
                m.extracted.push_back("The translation and the source differ in leading or trailing line breaks.");
                ++fuzzy;
            } else {
                ++translated;
            }
        }
        catalog.messages.push_back(std::move(m));
    }
    if (!files::WriteFile(*out, po::Write(catalog))) return kProblem;
    // Each exported message is in exactly one of the three counts. Texts left out because they are
    // empty or hold an unpaired surrogate in the base language are in none.
    std::printf("%s: %zu translated, %zu fuzzy, %zu untranslated\n", out->c_str(), translated, fuzzy, untranslated);
    return kOk;
}

}  // namespace

extern const Command kExportPo = {
    "export-po", "zltlang export-po FILE.mlg --lang K [--base B] [--language CODE] -o FILE.po",
    "Writes one PO file for translating language K: msgctxt is the string id, msgid the text in the\n"
    "base language (block 0 unless --base), msgstr the text in language K (empty when missing).\n"
    "Texts that are empty in the base language are left out. Translations whose leading or trailing\n"
    "line breaks differ from the source are marked fuzzy, so that msgfmt --check accepts the file.\n"
    "\n"
    "  --lang K         the language index to translate\n"
    "  --base B         the language index of the source texts (0)\n"
    "  --language CODE  the Language header, for example ru or pt_BR\n"
    "  -o FILE.po       the file to write\n",
    {"--lang", "--base", "--language", "-o"}, {}, RunExportPo};

}  // namespace commands
