#include "answers.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "cases.h"
#include "platform/posix/codepage.h"
#include "support/codepage_list.h"

namespace codepage_answers {

namespace {

struct Reader {
    const std::vector<uint8_t>& bytes;
    size_t at;
    int ok;

    uint32_t Next32() {
        if (bytes.size() - at < 4) {
            ok = 0;
            return 0;
        }
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
        at += 4;
        return value;
    }
    std::vector<uint8_t> Take(size_t n) {
        if (bytes.size() - at < n) {
            ok = 0;
            return {};
        }
        std::vector<uint8_t> out(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + n));
        at += n;
        return out;
    }
};

std::string Hex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

}  // namespace

int Read(const std::string& path, Answers* answers, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string magic = "ZLTCPW1\n";
    if (bytes.size() < magic.size() || std::string(bytes.begin(), bytes.begin() + 8) != magic) {
        *error = path + ": not an answers file of windows_answers";
        return 0;
    }
    Reader reader{bytes, magic.size(), 1};
    const uint32_t pages = reader.Next32();
    for (uint32_t p = 0; p < pages && reader.ok; ++p) {
        const int codePage = static_cast<int>(reader.Next32());
        const uint32_t known = reader.Next32();
        answers->codePages.push_back(codePage);
        if (!known) continue;
        std::vector<uint8_t> records = reader.Take(4 * 0x10000);
        if (!reader.ok) break;
        std::vector<UnitAnswer>& units = answers->units[codePage];
        units.resize(0x10000);
        for (size_t u = 0; u < units.size(); ++u) {
            for (int i = 0; i < 4; ++i) units[u][i] = records[4 * u + i];
        }
    }
    const uint32_t cases = reader.Next32();
    for (uint32_t c = 0; c < cases && reader.ok; ++c) {
        CaseAnswer answer;
        answer.result = static_cast<int>(reader.Next32());
        answer.destination = reader.Take(codepage_cases::kDestinationSize);
        answers->cases.push_back(answer);
    }
    if (!reader.ok || reader.at != bytes.size()) {
        *error = path + ": cut short or followed by more bytes";
        return 0;
    }
    return 1;
}

int GenerateRuns(const Answers& answers, std::string* source, std::string* error) {
    std::ostringstream arrays;
    std::ostringstream index;
    int withRuns = 0;
    long runTotal = 0;
    long unitTotal = 0;
    std::vector<uint16_t> base(0x10000);
    for (const CodePageInfo& info : kCodePageList) {
        const int codePage = info.codePage;
        auto found = answers.units.find(codePage);
        if (found == answers.units.end()) {
            *error = "Windows gave no answers for code page " + std::to_string(codePage);
            return 0;
        }
        std::fill(base.begin(), base.end(), uint16_t(0));
        if (!CodePageGlibcTable(static_cast<int>(&info - kCodePageList), base.data())) {
            *error = "the converter has no table for code page " + std::to_string(codePage);
            return 0;
        }
        // The units where Windows' bytes differ from the table's, in the
        // table's form.
        std::vector<std::pair<uint16_t, uint16_t>> differences;
        for (uint32_t unit = 1; unit < 0x10000; ++unit) {
            const UnitAnswer& answer = found->second[unit];
            uint16_t entry;
            if (answer[0] == 1) {
                entry = answer[1];
            } else if (answer[0] == 2 && info.doubleByte && answer[1] >= 0x81) {
                entry = static_cast<uint16_t>(answer[1] << 8 | answer[2]);
            } else {
                *error = "code page " + std::to_string(codePage) + ", unit " + Hex(unit) +
                         ": Windows' answer has no table form (length " + std::to_string(answer[0]) + ")";
                return 0;
            }
            const uint16_t ours = base[unit] != 0 ? base[unit] : '?';
            if (entry != ours) differences.push_back({static_cast<uint16_t>(unit), entry});
        }
        if (differences.empty()) continue;

        std::vector<std::array<unsigned, 3>> runs;  // first, count, bytes
        for (const auto& [unit, entry] : differences) {
            if (!runs.empty()) {
                std::array<unsigned, 3>& last = runs.back();
                if (last[0] + last[1] == unit && last[2] + last[1] == entry) {
                    ++last[1];
                    continue;
                }
            }
            runs.push_back({unit, 1, entry});
        }
        const std::string name = "k" + std::to_string(codePage);
        arrays << "const WindowsRun " << name << "[] = {\n";
        for (size_t r = 0; r < runs.size(); ++r) {
            arrays << (r % 4 == 0 ? "    " : " ") << "{" << Hex(runs[r][0]) << ", " << runs[r][1] << ", "
                   << Hex(runs[r][2]) << "},";
            if (r % 4 == 3 || r + 1 == runs.size()) arrays << "\n";
        }
        arrays << "};\n";
        index << "    {" << codePage << ", " << name << ", " << runs.size() << "},\n";
        ++withRuns;
        runTotal += static_cast<long>(runs.size());
        unitTotal += static_cast<long>(differences.size());
    }

    std::ostringstream out;
    out << "// Generated by scripts/codepage-data.sh from the answers of WideCharToMultiByte\n"
        << "// under Wine; do not edit. " << unitTotal << " units in " << runTotal << " runs.\n"
        << "#include \"codepage_windows.h\"\n\n"
        << "namespace {\n\n"
        << arrays.str() << "\n"
        << "}  // namespace\n\n";
    if (withRuns == 0) {
        out << "const WindowsRuns kWindowsRuns[1] = {{0, nullptr, 0}};\n"
            << "const int kWindowsRunsCount = 0;\n";
    } else {
        out << "const WindowsRuns kWindowsRuns[] = {\n"
            << index.str() << "};\n"
            << "const int kWindowsRunsCount = " << withRuns << ";\n";
    }
    *source = out.str();
    return 1;
}

}  // namespace codepage_answers
