// What the tool needs from the operating system, behind one small interface;
// tool_platform_posix.cpp implements it for Linux.
#ifndef ZLTLANG_TOOLS_TOOL_PLATFORM_H
#define ZLTLANG_TOOLS_TOOL_PLATFORM_H

#include <string>

namespace toolplatform {

// Replaces path with bytes, or leaves it as it was: the bytes go to a
// temporary file in path's directory, which takes the mode of the file it
// replaces (a new file the mode the process's umask gives), is synced and
// renamed over path. On failure *why says what the system said.
bool WriteReplacing(const std::string& path, const std::string& bytes, std::string& why);

}  // namespace toolplatform

#endif
