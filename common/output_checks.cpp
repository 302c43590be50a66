// The guards before an output is written and the console's questions.
#include "common/output_checks.h"

#include "common/console.h"
#include "common/files.h"
#include "common/run_error.h"

bool RefuseOutputIsInput(const std::string& output, const std::string& input) {
  if (!SameFile(output, input)) return false;
  const ConsoleAudible audible;
  ConsoleRow("Error. Output file \"" + output + "\" is the input file.");
  DiagnoseFile(output, "is an input of this run; it is left unchanged");
  return true;
}

std::string OverwritePrompt(const std::string& output, AnswerBy by) {
  return "File \"" + output + "\" already exist. Overwrite it?" + (by == AnswerBy::Line ? " (y/n)>" : " (Y/N)");
}

void ReportNoAnswer(const std::string& output) { DiagnoseFile(output, "no answer; left unchanged"); }

namespace {

// -y, kept for the whole run.
struct QuestionState {
  bool WithoutAsking = false;
};
QuestionState g_questions;

// The typed line has ended without an answer: its row is closed first.
Answer DeclineForNoAnswer(const std::string& output) {
  ConsoleLineEnd();
  ReportNoAnswer(output);
  return Answer::NoAnswer;
}

bool IsUtf8En(unsigned char c, unsigned char d) { return c == 0xD0 && (d == 0x9D || d == 0xBD); }
bool IsUtf8Te(unsigned char c, unsigned char d) { return (c == 0xD0 && d == 0xA2) || (c == 0xD1 && d == 0x82); }

}  // namespace

int DeclinedExitCode(Answer answer) { return answer == Answer::NoAnswer ? EXIT_NO_ANSWER : 0; }

void SetOverwriteWithoutAsking(bool yes) { g_questions.WithoutAsking = yes; }

// The typed answer's own line end closes the prompt's row. A quiet run
// shows the question and its answer all the same.
Answer AnswerOverwrite(const std::string& output, std::string_view warning_row) {
  if (g_questions.WithoutAsking) return Answer::Yes;
  const ConsoleAudible audible;
  if (!warning_row.empty()) ConsoleRow(warning_row);
  ConsoleWrite(OverwritePrompt(output, AnswerBy::Line));
  for (;;) {
    const int c = ConsoleReadLineChar();
    if (c == CONSOLE_EOF) return DeclineForNoAnswer(output);
    if (c == 'Y' || c == 'y') return Answer::Yes;
    if (c == 'N' || c == 'n') return Answer::No;
  }
}

// A Russian keyboard layout has EN on the Y key and TE on the N key; a UTF-8
// terminal sends them as two bytes.
OverwriteReply ReadOverwriteReply(const std::string& line) {
  if (line.empty()) return OverwriteReply::Other;
  const auto c = static_cast<unsigned char>(line[0]);
  if (c == 0x8D || c == 0xAD) return OverwriteReply::Yes;
  if (c == 0x92 || c == 0xE2) return OverwriteReply::No;
  return ReadOverwriteReplyText(line);
}

OverwriteReply ReadOverwriteReplyText(const std::string& text) {
  if (text.empty()) return OverwriteReply::Other;
  const auto c = static_cast<unsigned char>(text[0]);
  if (c == 'Y' || c == 'y') return OverwriteReply::Yes;
  if (c == 'N' || c == 'n') return OverwriteReply::No;
  if (text.size() >= 2) {
    const auto d = static_cast<unsigned char>(text[1]);
    if (IsUtf8En(c, d)) return OverwriteReply::Yes;
    if (IsUtf8Te(c, d)) return OverwriteReply::No;
  }
  return OverwriteReply::Other;
}

Answer AnswerOverwriteByLines(const std::string& output) {
  if (g_questions.WithoutAsking) return Answer::Yes;
  const ConsoleAudible audible;
  ConsoleWrite(OverwritePrompt(output, AnswerBy::Line));
  std::string line;
  for (;;) {
    if (!ConsoleReadLine(line)) return DeclineForNoAnswer(output);
    OverwriteReply reply = ReadOverwriteReply(line);
    // On Windows a pipe may bring the letters in the console's code page;
    // decoded, a symbol of that code page is no letter of an answer.
    if (reply == OverwriteReply::Other) reply = ReadOverwriteReplyText(ConsoleLineAsText(line));
    switch (reply) {
      case OverwriteReply::Yes:
        return Answer::Yes;
      case OverwriteReply::No:
        return Answer::No;
      case OverwriteReply::Other:
        break;  // another line, without the prompt again
    }
  }
}

Answer AnswerOverwriteByKey(const std::string& output) {
  if (g_questions.WithoutAsking) return Answer::Yes;
  const ConsoleAudible audible;
  const Answer a = AskYesNo(OverwritePrompt(output, AnswerBy::Key));
  if (a == Answer::NoAnswer) ReportNoAnswer(output);
  return a;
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
