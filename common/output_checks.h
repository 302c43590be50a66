// Guards before an output is written: never an input, never overwritten
// unasked; the overwrite question in its three forms and the yes/no key.
#pragma once

#include <string>
#include <string_view>

// When `output` names the same file as `input` (however spelled), writes
// "Error. Output file \"output\" is the input file." and returns true.
bool RefuseOutputIsInput(const std::string& output, const std::string& input);

// How an overwrite question is answered: by the console line input, or by
// one key (AskYesNo).
enum class AnswerBy { Line, Key };
// "File \"output\" already exist. Overwrite it?" and the keys that answer it:
// " (y/n)>" for the line input, " (Y/N)" for a key.
std::string OverwritePrompt(const std::string& output, AnswerBy by);

// The exit code of a run whose overwrite question met the end of standard
// input: nothing was written, and a script must not take it for success.
constexpr int EXIT_NO_ANSWER = 12;

// What a question got: yes, no, or no answer at all (standard input ended).
enum class Answer { Yes, No, NoAnswer };
// The exit code of a run that does not overwrite: 0 after a no (as the
// programs have always ended), EXIT_NO_ANSWER at the end of input.
int DeclinedExitCode(Answer answer);

// -y: every overwrite question is answered yes, without being asked.
void SetOverwriteWithoutAsking(bool yes);

// qwelroll's and qwelspill's question: `warning_row` when given, then the
// prompt, then the console line input: Yes at the first Y or y, No at the
// first N or n; other characters are passed over. At the end of input: a
// line end, one line on standard error, NoAnswer.
Answer AnswerOverwrite(const std::string& output, std::string_view warning_row = "");

// How a line typed at qwelbind's question answers it.
enum class OverwriteReply { Yes, No, Other };
// By its first byte as it came: Y or N (either case), the code page 866
// letters EN and TE; or by its first character in UTF-8 (the same letters).
OverwriteReply ReadOverwriteReply(const std::string& line);
// By the first character of a line as UTF-8 text: Y or N (either case), EN
// or TE; a byte of another code page is no answer here.
OverwriteReply ReadOverwriteReplyText(const std::string& text);
// qwelbind's question: writes the prompt once, then reads whole lines until
// one answers it: by ReadOverwriteReply, else by ReadOverwriteReplyText of
// the line decoded as console text. The end of input ends it as above.
Answer AnswerOverwriteByLines(const std::string& output);

// qwelfuse's question: AskYesNo with the key prompt; the end of input ends
// it as above.
Answer AnswerOverwriteByKey(const std::string& output);

// Writes the prompt and waits for Y or N (either case); echoes " Y" or " N"
// and a line end. The end of input echoes " N" and gives NoAnswer.
Answer AskYesNo(const std::string& prompt);

// The standard-error line of a question declined for want of an answer.
void ReportNoAnswer(const std::string& output);
