// Records what WideCharToMultiByte (flags 0, no default character) gives, for
// the Linux converter to be compared with and its tables to be generated
// from. Runs on Windows or under Wine.
//
//   windows_answers OUT
//
// The code pages are the library's list and UTF-8. OUT (little-endian):
// "ZLTCPW1\n"; the number of code pages; per code page
// its number, 1 when Windows knows it (else 0), and for a known one 65536
// records of four bytes, one per code unit as a one-unit text: the length
// of its conversion without the terminator (0 for unit 0), then up to three
// bytes, zero-filled; length 0xFF where the conversion failed. Then the number of multi-unit cases (cases.h, in the
// order code page, text, capacity) and per case the result and the
// kDestinationSize bytes of the destination afterwards.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "cases.h"
#include "support/codepage_list.h"

namespace {

const unsigned char kFailed = 0xFF;  // the length of a unit whose conversion failed

void Put32(std::vector<unsigned char>* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<unsigned char>(value >> (8 * i)));
}

int Convert(int codePage, const wchar_t* text, char* into, int capacity) {
    return WideCharToMultiByte(static_cast<UINT>(codePage), 0, text, -1, into, capacity, nullptr, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: windows_answers OUT\n");
        return 2;
    }
    std::vector<int> codePages;
    for (const CodePageInfo& info : kCodePageList) codePages.push_back(info.codePage);
    codePages.push_back(kUtf8CodePage);
    std::vector<unsigned char> out = {'Z', 'L', 'T', 'C', 'P', 'W', '1', '\n'};
    Put32(&out, static_cast<uint32_t>(codePages.size()));
    for (int codePage : codePages) {
        const wchar_t probe[] = {L'A', 0};
        const int known = Convert(codePage, probe, nullptr, 0) != 0;
        Put32(&out, static_cast<uint32_t>(codePage));
        Put32(&out, static_cast<uint32_t>(known));
        if (!known) continue;
        Put32(&out, 0);  // unit 0: the terminator
        for (uint32_t unit = 1; unit < 0x10000; ++unit) {
            const wchar_t text[] = {static_cast<wchar_t>(unit), 0};
            char bytes[8] = {0};
            const int written = Convert(codePage, text, bytes, sizeof bytes);
            if (written > 4) {
                std::fprintf(stderr, "code page %d, unit %04X: %d bytes\n", codePage, unit, written);
                return 1;
            }
            out.push_back(static_cast<unsigned char>(written > 0 ? written - 1 : kFailed));
            for (int i = 0; i < 3; ++i) out.push_back(static_cast<unsigned char>(i < written - 1 ? bytes[i] : 0));
        }
    }

    const std::vector<int> capacities = codepage_cases::Capacities();
    Put32(&out, static_cast<uint32_t>(codepage_cases::CodePages().size() * codepage_cases::Texts().size() *
                                      capacities.size()));
    for (int codePage : codepage_cases::CodePages()) {
        for (const std::u16string& units : codepage_cases::Texts()) {
            std::vector<wchar_t> text(units.begin(), units.end());
            text.push_back(0);
            for (int capacity : capacities) {
                char into[codepage_cases::kDestinationSize];
                for (char& byte : into) byte = static_cast<char>(codepage_cases::kUntouched);
                Put32(&out, static_cast<uint32_t>(Convert(codePage, text.data(), into, capacity)));
                out.insert(out.end(), into, into + sizeof into);
            }
        }
    }

    FILE* file = std::fopen(argv[1], "wb");
    if (!file || std::fwrite(out.data(), 1, out.size(), file) != out.size() || std::fclose(file) != 0) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
