// A file under /tmp with given bytes, removed at the end of the test.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

// Owns one uniquely named file from constructor to destructor. Write replaces the whole content
// and Read returns all of it; each opens the path anew, so changes made by other code in between
// are seen. Copying is deleted because two owners would unlink the same path.
class TempFile {
 public:
  explicit TempFile(const std::string& bytes = "") {
    char tmpl[] = "/tmp/qwel-unit-XXXXXX";
    const int fd = mkstemp(tmpl);
    if (fd < 0) throw std::runtime_error("mkstemp");
    // mkstemp has already created the file; only its name is needed from here on.
    close(fd);
    Location = tmpl;
    Write(bytes);
  }
  ~TempFile() { unlink(Location.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::string& Path() const { return Location; }
  void Write(const std::string& bytes) const {
    std::ofstream(Location, std::ios::binary | std::ios::trunc).write(bytes.data(),
                                                                   static_cast<std::streamsize>(bytes.size()));
  }
  std::string Read() const {
    std::ifstream in(Location, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::string Location;
};
