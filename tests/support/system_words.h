// The system's own words for the faults that unit tests provoke, as the
// files layer quotes them on this platform.
#pragma once

#include <string>

enum class SystemFault { DiskFull, PathNotFound };

std::string SystemWords(SystemFault fault);
