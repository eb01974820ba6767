// zltlang export-pot: the base texts of an MLG file as a PO template, for
// msgmerge to bring translators' files up to date.
#include "commands.h"
#include "files.h"
#include "po_export.h"
#include "words.h"

namespace commands {

namespace {

using namespace cli;

int RunExportPot(const Arguments& a) {
    const std::string* out = nullptr;
    if (!OneInputAndOutput(a, "MLG file", "FILE.pot", out)) return kUsage;
    size_t base = 0;
    if (const std::string* b = a.Value("--base"))
        if (!ParseLanguageIndex(a.command, "--base", *b, base)) return kUsage;
    if (!files::DistinctFromInputs(out, {&a.positional[0], a.Value("--table")})) return kProblem;
    po_export::Sources sources;
    if (!po_export::Read(a, {base}, sources)) return kProblem;

    po::Catalog catalog;
    po::Message header;
    header.comments = {"Template of the texts of language " + std::to_string(base) + "; msgctxt is the string id."};
    header.strings = {po_export::HeaderFields(sources.path, "") + "X-ZLTlang-Base: " + std::to_string(base) + "\n"};
    catalog.messages.push_back(header);
    size_t entries = 0;
    const std::map<uint16_t, std::u16string> baseTexts = po_export::TextsOf(*sources.file.blocks[base]);
    for (const auto& [id, units] : po_export::Translatable(sources, base)) {
        if (po_export::IsLaterForm(sources, id)) continue;
        po::Message m = po_export::Entry(id, units, sources);
        m.strings = {""};
        if (const table::Plural* plural = po_export::PluralAt(sources, id)) {
            po_export::MakePlural(m, *plural, baseTexts, sources);
            m.strings = {"", ""};
        }
        catalog.messages.push_back(std::move(m));
        ++entries;
    }
    if (!files::WriteOutput(out, po::Write(catalog))) return kProblem;
    std::fprintf(*out == "-" ? stderr : stdout, "%s: %s\n", out->c_str(), words::Count(entries, "text").c_str());
    return kOk;
}

}  // namespace

extern const Command kExportPot = {
    "export-pot",
    "zltlang export-pot FILE.mlg [--base B] [--table TABLE.tsv] -o FILE.pot",
    "Writes a PO template of the base texts (block 0 unless --base), with every msgstr empty: the file\n"
    "that msgmerge takes to bring a translator's PO file up to date after the base texts change\n"
    "(msgmerge --previous OLD.po FILE.pot marks changed texts fuzzy with their old form as #| msgid).\n"
    "\n"
    "  --base B           the language index of the source texts (0)\n"
    "  --table TABLE.tsv  the table the file was compiled from: comments, format marks and plural\n"
    "                     messages (msgid_plural; msgmerge gives them the forms of each PO file's rule)\n"
    "  -o FILE.pot        the file to write (- for standard output)\n",
    {"--base", "--table", "-o"},
    {},
    RunExportPot};

}  // namespace commands
