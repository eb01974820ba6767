// What the tool needs from the operating system, behind one small interface;
// tool_platform_posix.cpp implements it for Linux, tool_platform_win32.cpp
// for Windows. Names are UTF-8 throughout (on Windows converted to and from
// UTF-16 there, for the wide-character file functions).
#ifndef ZLTLANG_TOOLS_TOOL_PLATFORM_H
#define ZLTLANG_TOOLS_TOOL_PLATFORM_H

#include <string>

#include "ZLTlang.h"

namespace toolplatform {

// Called first by main: on Windows replaces argc and argv with the UTF-16
// command line in UTF-8 and puts the standard streams in binary mode, so
// that the bytes read and written are those of the Linux tool.
void Start(int& argc, char**& argv);

// Reads path whole; on failure *why says what is wrong ("it is a directory",
// or what the system said).
bool ReadWhole(const std::string& path, std::string& bytes, std::string& why);

// path made absolute against the current directory.
std::string Absolute(const std::string& path);

// The last component of path ("/" and, on Windows, "\" separate).
std::string FileName(const std::string& path);

// Replaces path with bytes, or leaves it as it was: the bytes go to a
// temporary file in path's directory, which takes the mode of the file it
// replaces (a new file the mode the process's umask gives), is synced and
// renamed over path. On failure *why says what the system said.
bool WriteReplacing(const std::string& path, const std::string& bytes, std::string& why);

// The time now, as PO headers give it: "2026-12-24 05:31+0000".
std::string UtcNow();

// True when both names lead to the same file (device and inode); false when
// either does not exist.
bool SameFile(const std::string& a, const std::string& b);

// A private copy of the shipped library and of a settings file, loaded in
// a temporary directory of its own: the copy's settings override belongs to
// the copy's file, and what it writes goes to the settings file's copy, so
// that neither other processes nor the user's file see anything of it.
struct LibraryCopy {
    std::string directory;  // removed by CloseLibraryCopy
    std::string settings;   // the copy of the settings file, named as SetInitZLTlagIniFile takes it
    void* handle = nullptr;
};

// libraryName: the shipped library's file name, found as the tool's own
// libraries are. False with *why on failure; nothing is left behind then.
bool OpenLibraryCopy(const std::string& libraryName, const std::string& settingsPath, LibraryCopy& copy,
                     std::string& why);

// An export of the copy, or null.
void* LibrarySymbol(const LibraryCopy& copy, const char* name);

// Unloads the copy and removes the directory.
void CloseLibraryCopy(LibraryCopy& copy);

}  // namespace toolplatform

#endif
