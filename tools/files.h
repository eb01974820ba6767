// The tool's file input and output; problems are said on standard error.
#ifndef ZLTLANG_TOOLS_FILES_H
#define ZLTLANG_TOOLS_FILES_H

#include <string>

namespace files {

// The whole file; false after saying why it cannot be read.
bool ReadBytes(const std::string& path, std::string& bytes);

// Writes path whole or not at all (see toolplatform::WriteReplacing).
bool WriteFile(const std::string& path, const std::string& bytes);

// To path, or to standard output when there is none or it is "-".
bool WriteOutput(const std::string* path, const std::string& bytes);

}  // namespace files

#endif
