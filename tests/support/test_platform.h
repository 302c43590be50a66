// What unit tests ask of the system itself, one file per platform: the
// system's own words for the faults they provoke, and whether a handle is
// still open.
#pragma once

#include <string>

#include "common/files.h"

enum class SystemFault { DiskFull, PathNotFound };

// The words as the files layer quotes them on this platform.
std::string SystemWords(SystemFault fault);

// True while the system still has `h` open.
bool HandleOpen(FileHandle h);

// False where the system refuses to cut a file while it is mapped (Windows:
// there only another system sharing the file, or a network, can).
bool MappedFilesCanBeCut();
