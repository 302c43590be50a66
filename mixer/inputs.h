// The mixer's two input tables and the choice of its output name.
#pragma once

#include <string>

#include "common/entry_copy.h"

// Opens the named table for reading and writing, checks its header and
// shows its summary rows. False, after its message, for a file that cannot
// be opened or is no TLK V3.0 table; a file shorter than a header is 100.
bool OpenTlkFile(TlkFile& record, const std::string& name);

// The first of Mixed0.tlk .. Mixed99.tlk that does not open as an existing
// file; Mixed99.tlk when all of them do.
std::string DefaultOutputName();
