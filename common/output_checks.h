// Guards before an output is written: never an input, never overwritten unasked.
#pragma once

#include <string>

// When `output` names the same file as `input` (however spelled), writes
// "Error. Output file \"output\" is the input file." and returns true.
bool RefuseOutputIsInput(const std::string& output, const std::string& input);

// Reads the answer to an overwrite question from the console line input:
// true at the first Y or y, false at the first N or n; other characters are
// passed over. At the end of input the question counts as declined: a line
// end, one line on standard error, false.
bool AnswerOverwrite(const std::string& output);

// The end-of-input refusal alone (for questions read otherwise).
void DeclineForNoAnswer(const std::string& output);
