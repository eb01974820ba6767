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

// A table without errors, with the bytes it was read from.
bool ReadTable(const std::string& path, std::string& bytes, table::Table& t);

// An MLG file whose blocks all read.
bool ReadMlg(const std::string& path, std::vector<uint8_t>& bytes, catalogue::FileReading& file);

// A PO file without errors.
bool ReadPo(const std::string& path, po::Catalog& catalog);

}  // namespace inputs

#endif
