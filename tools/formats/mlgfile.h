// Building and reading MLG catalogues outside the library: shared by the
// zltlang tool and the tests.
#ifndef ZLTLANG_TOOLS_MLGFILE_H
#define ZLTLANG_TOOLS_MLGFILE_H

#include <cstdint>
#include <string>
#include <vector>

#include "diagnostic.h"
#include "support/mlg_format.h"

namespace mlg {

struct Entry {
    uint16_t id = 0;
    uint16_t extra = 0;
    std::u16string text;
};

struct Block {
    uint16_t language = 0;  // the block's own language index field
    std::vector<Entry> entries;
};

struct Image {
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> blockAt;  // offset of each block, in the order given
};

// Blocks in the order given; block k is reached through table entry k.
// maxLanguage < 0 stores blocks.size() - 1. Entries keep their order.
Image Build(const std::vector<Block>& blocks, int maxLanguage = -1, uint32_t reserved = 0);

// Big-endian patches for damaging an image on purpose.
void PutU16(std::vector<uint8_t>& bytes, size_t at, uint16_t value);
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value);
uint16_t GetU16(const std::vector<uint8_t>& bytes, size_t at);
uint32_t GetU32(const std::vector<uint8_t>& bytes, size_t at);

// What reading one block found: on failure, problem holds its offset.
struct BlockReading {
    bool ok = false;
    Block block;
    diag::Diagnostic problem;
};
// The loader's checks of the file as a whole (its size, signature and
// header); false with problem set when one fails.
bool CheckHeader(const std::vector<uint8_t>& bytes, diag::Diagnostic& problem);
// Reads block `language` with the library loader's checks, in its order.
BlockReading ReadBlock(const std::vector<uint8_t>& bytes, uint32_t language);

}  // namespace mlg

#endif
