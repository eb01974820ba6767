// The Windows program's catalogue: N entries of 32-unit texts.
// write-strings-rc.cmake builds the same texts for the Windows string
// resources; keep the two in step. (The Linux suite generates its own, corpus.h.)
#ifndef ZLTLANG_BENCH_TEXTS_H
#define ZLTLANG_BENCH_TEXTS_H

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace bench {

const int kTextUnits = 32;

// The k-th entry's id. 40503 is odd, so k -> k * 40503 mod 65536 is a
// permutation: the first N ids are distinct, scattered and not in order.
inline uint16_t IdAt(uint32_t k) { return static_cast<uint16_t>(k * 40503u); }

inline std::string Digits5(uint16_t id) {
    std::string s = std::to_string(id);
    return std::string(5 - s.size(), '0') + s;
}

// "Entrée n°01234 : réglage à faire": 32 units, all of them in code page 1252.
inline std::u16string TextOf(uint16_t id) {
    std::u16string text = u"Entr\u00E9e n\u00B0";
    for (char c : Digits5(id)) text += static_cast<char16_t>(c);
    text += u" : r\u00E9glage \u00E0 faire";
    return text;
}

// The same text in UTF-8, as a gettext catalogue holds it.
inline std::string Utf8Of(uint16_t id) {
    return "Entr\xC3\xA9"
           "e n\xC2\xB0" +
           Digits5(id) + " : r\xC3\xA9glage \xC3\xA0 faire";
}

// The text's untranslated source, the gettext key: 32 ASCII characters.
inline std::string SourceOf(uint16_t id) { return "Entry no. " + Digits5(id) + ": setting to make"; }

// count ids drawn at random (fixed seed) from the first n ids.
inline std::vector<uint16_t> LookupOrder(uint32_t n, size_t count) {
    std::mt19937 random(20240611u);
    std::uniform_int_distribution<uint32_t> pick(0, n - 1);
    std::vector<uint16_t> order(count);
    for (uint16_t& id : order) id = IdAt(pick(random));
    return order;
}

}  // namespace bench

#endif
