// A helper of the end-to-end tests of the Windows programs: holds a file
// open without sharing, as the game or an editor may, until its standard
// input ends. It writes "held" once it holds the file, and exits with 2 when
// the file does not open.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const HANDLE h = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 2;
  std::puts("held");
  std::fflush(stdout);
  char c;
  DWORD n = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &c, 1, &n, nullptr) && n > 0) {
  }
  CloseHandle(h);
  return 0;
}
