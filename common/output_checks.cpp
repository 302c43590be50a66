// The guards before an output is written and the console's questions.
#include "common/output_checks.h"

#include "common/console.h"
#include "common/files.h"
#include "common/run_error.h"

bool RefuseOutputIsInput(const std::string& output, const std::string& input) {
  if (!SameFile(output, input)) return false;
  ConsoleRow("Error. Output file \"" + output + "\" is the input file.");
  DiagnoseFile(output, "is an input of this run; it is left unchanged");
  return true;
}

std::string OverwritePrompt(const std::string& output, AnswerBy by) {
  return "File \"" + output + "\" already exist. Overwrite it?" + (by == AnswerBy::Line ? " (y/n)>" : " (Y/N)");
}

void ReportNoAnswer(const std::string& output) { DiagnoseFile(output, "no answer; left unchanged"); }

namespace {

// The typed line has ended without an answer: its row is closed first.
bool DeclineForNoAnswer(const std::string& output) {
  ConsoleLineEnd();
  ReportNoAnswer(output);
  return false;
}

}  // namespace

// The typed answer's own line end closes the prompt's row.
bool AnswerOverwrite(const std::string& output) {
  ConsoleWrite(OverwritePrompt(output, AnswerBy::Line));
  for (;;) {
    const int c = ConsoleReadLineChar();
    if (c == CONSOLE_EOF) return DeclineForNoAnswer(output);
    if (c == 'Y' || c == 'y') return true;
    if (c == 'N' || c == 'n') return false;
  }
}

// A Russian keyboard layout has EN on the Y key and TE on the N key; a UTF-8
// terminal sends them as two bytes.
OverwriteReply ReadOverwriteReply(const std::string& line) {
  if (line.empty()) return OverwriteReply::Other;
  const auto c = static_cast<unsigned char>(line[0]);
  if (c == 'Y' || c == 'y' || c == 0x8D || c == 0xAD) return OverwriteReply::Yes;
  if (c == 'N' || c == 'n' || c == 0x92 || c == 0xE2) return OverwriteReply::No;
  if (line.size() >= 2) {
    const auto d = static_cast<unsigned char>(line[1]);
    if (c == 0xD0 && (d == 0x9D || d == 0xBD)) return OverwriteReply::Yes;
    if ((c == 0xD0 && d == 0xA2) || (c == 0xD1 && d == 0x82)) return OverwriteReply::No;
  }
  return OverwriteReply::Other;
}

bool AnswerOverwriteByLines(const std::string& output) {
  ConsoleWrite(OverwritePrompt(output, AnswerBy::Line));
  std::string line;
  for (;;) {
    if (!ConsoleReadLine(line)) return DeclineForNoAnswer(output);
    OverwriteReply reply = ReadOverwriteReply(line);
    // On Windows a pipe may bring the letters in the console's code page.
    if (reply == OverwriteReply::Other) reply = ReadOverwriteReply(ConsoleLineAsText(line));
    switch (reply) {
      case OverwriteReply::Yes:
        return true;
      case OverwriteReply::No:
        return false;
      case OverwriteReply::Other:
        break;  // another line, without the prompt again
    }
  }
}

Answer AskYesNo(const std::string& prompt) {
  ConsoleKeyPrompt(prompt);
  for (;;) {
    int c = ConsoleReadKey();
    if (c == CONSOLE_EOF) {
      ConsoleRow(" N");
      return Answer::NoAnswer;
    }
    if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
    if (c == 'Y' || c == 'N') {
      ConsoleRow(c == 'Y' ? " Y" : " N");
      return c == 'Y' ? Answer::Yes : Answer::No;
    }
  }
}
