// Generated catalogues for the Linux suite: N ids in clusters, as applications
// number their texts (a dialog or a module takes a run of consecutive ids),
// and for each id one text per language of 10 to 80 characters, words of the
// language's script. Everything follows from fixed seeds, so every run and
// every peer sees the same texts.
#ifndef ZLTLANG_BENCH_CORPUS_H
#define ZLTLANG_BENCH_CORPUS_H

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace corpus {

const uint64_t kSeed = 0x5A4C54'20260611ull;

// splitmix64: small, fast and good enough for test data.
struct Random {
    uint64_t state;
    explicit Random(uint64_t seed) : state(seed) {}
    uint64_t Next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint32_t Below(uint32_t bound) { return static_cast<uint32_t>(Next() % bound); }
    uint32_t Between(uint32_t low, uint32_t high) { return low + Below(high - low + 1); }
};

// The languages of the 8-language files, by language index. The first two
// make the 2-language files; the code page is the one of the settings file.
struct Language {
    const char* name;
    uint32_t languageId;
    int codePage;
};
const Language kLanguages[8] = {
    {"French", 0x040C, 1252},  {"Russian", 0x0419, 1251}, {"Greek", 0x0408, 1253}, {"Polish", 0x0415, 1250},
    {"Japanese", 0x0411, 932}, {"Chinese", 0x0804, 936},  {"Korean", 0x0412, 949}, {"Arabic", 0x0401, 1256},
};
const int kFrench = 0;
const int kRussian = 1;  // the language the lookups and the peers use
const int kJapanese = 4;

// One character of the language's script: letters of the language, with
// the non-ASCII ones frequent.
inline char16_t Letter(int language, Random& random) {
    static const char16_t french[] =
        u"abcdefghijlmnoprstuv\u00E9\u00E8\u00EA\u00E0\u00E7\u00F9\u00F4\u00E2\u00EE"
        u"\u00EB\u0153\u00E9\u00E8\u00E0\u00E9\u00EA\u00E7\u00E0\u00F4\u00E9";
    static const char16_t polish[] =
        u"acdeiklmnoprstwyz\u0105\u0107\u0119\u0142\u0144\u00F3\u015B\u017A\u017C"
        u"\u0142\u0105\u0119\u015B\u00F3\u017C\u0107\u0142";
    switch (language) {
        case 0: return french[random.Below(sizeof french / 2 - 1)];
        case 1: return static_cast<char16_t>(0x0430 + random.Below(32));  // а to я
        case 2: return static_cast<char16_t>(0x03B1 + random.Below(25));  // α to ω
        case 3: return polish[random.Below(sizeof polish / 2 - 1)];
        case 4: return static_cast<char16_t>(0x3042 + random.Below(80));  // hiragana
        case 5: return static_cast<char16_t>(0x4E00 + random.Below(3000));
        case 6: return static_cast<char16_t>(0xAC00 + random.Below(11172));  // hangul syllables
        default: return static_cast<char16_t>(0x0627 + random.Below(36));    // arabic letters
    }
}

// The text of id in language: 10 to 80 characters, words of 2 to 9 letters
// (1 to 4 for the Chinese and Japanese scripts, without spaces between).
inline std::u16string Text(int language, uint16_t id) {
    Random random(kSeed ^ (uint64_t(language + 1) << 40) ^ (uint64_t(id) << 8));
    uint32_t length = random.Between(10, 80);
    bool spaced = language != 4 && language != 5;
    std::u16string text;
    while (text.size() < length) {
        if (!text.empty()) {
            if (spaced)
                text += random.Below(12) == 0 ? u", " : u" ";
            else if (random.Below(6) == 0)
                text += u'\u3001';
        }
        uint32_t word = spaced ? random.Between(2, 9) : random.Between(1, 4);
        for (uint32_t k = 0; k < word && text.size() < length; ++k) text += Letter(language, random);
    }
    text.resize(length);
    if (text.back() == u' ') text.back() = u'.';
    if (language == 1) text[0] = static_cast<char16_t>(text[0] - 0x20);  // capital
    return text;
}

// The English source of id, the key of the gettext and Qt catalogues: 10 to 80
// ASCII characters, distinct over all ids.
inline std::vector<std::string> Sources() {
    static const char* words[] = {"open",   "file",     "save",   "the",    "settings", "of",       "window",
                                  "cannot", "be",       "found",  "print",  "page",     "user",     "name",
                                  "and",    "new",      "folder", "close",  "all",      "document", "changes",
                                  "to",     "language", "error",  "select", "item"};
    std::vector<std::string> sources(65536);
    std::set<std::string> seen;
    for (uint32_t id = 0; id < 65536; ++id) {
        for (uint64_t salt = 0;; ++salt) {
            Random random(kSeed ^ 0xE5 ^ (uint64_t(id) << 16) ^ (salt << 40));
            uint32_t length = random.Between(10, 80);
            std::string s;
            while (s.size() < length) {
                if (!s.empty()) s += ' ';
                s += words[random.Below(sizeof words / sizeof *words)];
            }
            s.resize(length);
            if (s.back() == ' ') s.back() = '.';
            s[0] = static_cast<char>(s[0] - 'a' + 'A');
            if (seen.insert(s).second) {
                sources[id] = s;
                break;
            }
        }
    }
    return sources;
}

// n distinct ids in clusters of 5 to 60 consecutive ids, the 65536 - n free
// ids spread at random over the gaps between clusters. Ascending.
inline std::vector<uint16_t> Ids(uint32_t n) {
    Random random(kSeed ^ n);
    std::vector<uint32_t> clusters;
    for (uint32_t total = 0; total < n;) {
        uint32_t length = std::min(random.Between(5, 60), n - total);
        clusters.push_back(length);
        total += length;
    }
    std::vector<uint64_t> weights(clusters.size() + 1);
    uint64_t sum = 0;
    for (uint64_t& w : weights) sum += (w = 1 + random.Below(1000));
    uint32_t free = 65536 - n;
    std::vector<uint16_t> ids;
    uint32_t next = 0;
    for (size_t c = 0; c < clusters.size(); ++c) {
        uint32_t gap = static_cast<uint32_t>(free * weights[c] / sum);
        next += gap;
        for (uint32_t k = 0; k < clusters[c]; ++k) ids.push_back(static_cast<uint16_t>(next++));
    }
    return ids;
}

// The order of ids in a file: the clusters in random order, each ascending,
// as a tool that joins the texts of several modules writes them.
inline std::vector<uint16_t> FileOrder(const std::vector<uint16_t>& ids) {
    std::vector<std::pair<size_t, size_t>> runs;  // [begin, end) of each cluster
    for (size_t i = 0; i < ids.size();) {
        size_t j = i + 1;
        while (j < ids.size() && ids[j] == ids[j - 1] + 1) ++j;
        runs.push_back({i, j});
        i = j;
    }
    Random random(kSeed ^ 0xF11E ^ ids.size());
    for (size_t i = runs.size(); i > 1; --i) std::swap(runs[i - 1], runs[random.Below(static_cast<uint32_t>(i))]);
    std::vector<uint16_t> order;
    for (auto [begin, end] : runs) order.insert(order.end(), ids.begin() + begin, ids.begin() + end);
    return order;
}

// count ids drawn at random (fixed seed) from ids.
inline std::vector<uint16_t> LookupOrder(const std::vector<uint16_t>& ids, size_t count) {
    Random random(kSeed ^ 0x100C ^ ids.size());
    std::vector<uint16_t> order(count);
    for (uint16_t& id : order) id = ids[random.Below(static_cast<uint32_t>(ids.size()))];
    return order;
}

inline std::string Utf8(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {  // the texts hold no surrogates
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace corpus

#endif
