// Renders raw console bytes into the rows a user would see.
#pragma once

#include <string>
#include <vector>

// CR goes to column 1, LF one row down in the same column, BS one column
// left; other bytes overwrite the cell at the cursor. Trailing blanks are
// dropped from each row. With onlcr, LF also goes to column 1 (a terminal's
// output processing).
std::vector<std::string> RenderScreen(const std::string& raw, bool onlcr = false);
// The rows joined with '\n', for readable test failures.
std::string ScreenText(const std::string& raw, bool onlcr = false);
