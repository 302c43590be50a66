// Guards before an output is written: never an input, never overwritten
// unasked; the overwrite question in its three forms and the yes/no key.
#pragma once

#include <string>

// When `output` names the same file as `input` (however spelled), writes
// "Error. Output file \"output\" is the input file." and returns true.
bool RefuseOutputIsInput(const std::string& output, const std::string& input);

// How an overwrite question is answered: by the console line input, or by
// one key (AskYesNo).
enum class AnswerBy { Line, Key };
// "File \"output\" already exist. Overwrite it?" and the keys that answer it:
// " (y/n)>" for the line input, " (Y/N)" for a key.
std::string OverwritePrompt(const std::string& output, AnswerBy by);

// qwelroll's and qwelspill's question: writes the prompt, then reads the
// console line input: true at the first Y or y, false at the first N or n;
// other characters are passed over. At the end of input the question counts
// as declined: a line end, one line on standard error, false.
bool AnswerOverwrite(const std::string& output);

// How a line typed at qwelbind's question answers it.
enum class OverwriteReply { Yes, No, Other };
// By its first character: Y or N (either case), the code page 866 letters
// EN and TE, or the same letters in UTF-8.
OverwriteReply ReadOverwriteReply(const std::string& line);
// qwelbind's question: writes the prompt once, then reads whole lines until
// one answers it (ReadOverwriteReply). The end of input declines as above.
bool AnswerOverwriteByLines(const std::string& output);

// What a question got: yes, no, or no answer at all (standard input ended).
enum class Answer { Yes, No, NoAnswer };
// Writes the prompt and waits for Y or N (either case); echoes " Y" or " N"
// and a line end. The end of input echoes " N" and gives NoAnswer.
Answer AskYesNo(const std::string& prompt);

// The standard-error line of a question declined for want of an answer.
void ReportNoAnswer(const std::string& output);
