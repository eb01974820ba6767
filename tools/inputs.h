// The tool's inputs read and parsed; what is wrong with them is reported.
#ifndef ZLTLANG_TOOLS_INPUTS_H
#define ZLTLANG_TOOLS_INPUTS_H

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue.h"
#include "po.h"
#include "table.h"

namespace inputs {

// How a table file is encoded. UTF-16 needs its byte-order mark.
enum class Encoding { kUtf8, kUtf16LE, kUtf16BE };

// A table without errors, with the bytes it was read from as UTF-8 (turned
// from UTF-16 when the file is in it, as encoding then says).
bool ReadTable(const std::string& path, std::string& bytes, table::Table& t, Encoding* encoding = nullptr);
// ReadTable for a command that writes output: false, after saying so, also
// when output names the table's file.
bool ReadTableFor(const std::string* output, const std::string& path, std::string& bytes, table::Table& t,
                  Encoding* encoding = nullptr);

// UTF-8 bytes of a table in encoding, byte-order mark first for UTF-16.
std::string Encode(const std::string& utf8, Encoding encoding);

// An MLG file whose blocks all read.
bool ReadMlg(const std::string& path, std::vector<uint8_t>& bytes, catalogue::FileReading& file);

// A PO file without errors.
bool ReadPo(const std::string& path, po::Catalog& catalog);

}  // namespace inputs

#endif
