// The tool's file input and output; problems are said on standard error.
#ifndef ZLTLANG_TOOLS_FILES_H
#define ZLTLANG_TOOLS_FILES_H

#include <string>
#include <vector>

namespace files {

// The whole file, or standard input for "-" (once); false after saying why
// it cannot be read.
bool ReadBytes(const std::string& path, std::string& bytes);

// Writes path whole or not at all (see toolplatform::WriteReplacing).
bool WriteFile(const std::string& path, const std::string& bytes);

// To path, or to standard output when there is none or it is "-".
bool WriteOutput(const std::string* path, const std::string& bytes);

// False, after saying so, when output names one of inputs (the same file by
// device and inode, whatever the names): writing it would destroy the input.
bool DistinctFromInputs(const std::string* output, const std::vector<const std::string*>& inputs);

// False when standard output could not be written, now or before.
bool FlushStandardOutput();

// Exit status 1 and a message when standard output could not be written.
int CheckStandardOutput(int status);

}  // namespace files

#endif
