// The bottom of a stop on Windows: a raw write to the standard error handle
// and the end of the process.
#include "common/stop.h"
#include "common/wide_text_windows.h"

void PlatformWriteError(std::string_view text) {
  const HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  WriteText(h, GetConsoleMode(h, &mode) != 0, text);
}

// Nothing more of the process runs: no atexit handlers, no static
// destructors and no thread detach, since a background thread may still
// hold what they would tear down.
void PlatformExit(int code) {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
  for (;;) Sleep(INFINITE);  // the process is ending under us
}
