// A source text in UTF-8, turned back into the bytes of its code page
// before the compilation sees it.
#pragma once

#include <cstdint>
#include <string>

#include "common/background.h"
#include "common/files.h"
#include "common/source_encoding.h"

// The most places of a source that a failed encoding lists.
constexpr int64_t UTF8_SOURCE_PLACES_LISTED = 50;

// Whether a source without a code page is UTF-8 all the same, a source
// saved so by mistake: looked at beside the compilation, which it does not
// change, and named once that is done.
class Utf8Look {
 public:
  // Starts the look at the file `source` is, opened once more by its name.
  void Start(const BinFile& source);
  // Waits for the look; one line on standard error, naming the option, when
  // the source's bytes outside ASCII are all UTF-8. Nothing without a Start.
  void Report();

 private:
  bool LooksUtf8(const BinFile& source) const;
  std::string Name;
  bool Started = false;
  bool Utf8 = false;
  BackgroundJob Job;  // last: it ends before the rest goes
};

// The step in front of the compilation. The code page is the one that the
// source's encoding line names (";encoding NAME" behind the header comment
// of the plain form, "@encoding NAME" in the exact form's header), else
// the option's. With one, `source` becomes a work file beside `output`
// that holds the source in that code page, a UTF-8 byte order mark left
// out, under the source's name. Without one the source stays as it is; one
// line on standard error names the option when its bytes outside ASCII
// are all UTF-8: `look` looks beside the compilation, and says so at its
// Report. Returns 0 to go on, else the exit code of a refusal, said
// on the console and on standard error, before any file is written: an
// unknown name, an option that disagrees with the line, and every place
// where the source is not UTF-8 or holds a character that the code page
// lacks (NAME:LINE:COLUMN, the column in code points).
int EncodeSourceForCompilation(BinFile& source, const std::string& output, const EncodingChoice& option,
                               Utf8Look* look = nullptr);
