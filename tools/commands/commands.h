// The tool's commands, one file each.
#ifndef ZLTLANG_TOOLS_COMMANDS_H
#define ZLTLANG_TOOLS_COMMANDS_H

#include "cli.h"

namespace commands {

extern const cli::Command kCompile;    // command_compile.cpp
extern const cli::Command kDump;       // command_dump.cpp
extern const cli::Command kCheck;      // command_check.cpp
extern const cli::Command kGet;        // command_get.cpp
extern const cli::Command kExportPo;   // command_export_po.cpp
extern const cli::Command kExportPot;  // command_export_pot.cpp
extern const cli::Command kImportPo;   // command_import_po.cpp
extern const cli::Command kHeader;     // command_header.cpp
extern const cli::Command kIni;        // command_ini.cpp
extern const cli::Command kPseudo;     // command_pseudo.cpp
extern const cli::Command kStatus;     // command_status.cpp

}  // namespace commands

#endif
