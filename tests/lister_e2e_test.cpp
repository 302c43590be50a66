// qwelroll run as a user runs it: files, console text and exit codes.
#include <gtest/gtest.h>

#include "support/e2e_run.h"
#include "support/screen.h"
#include "support/tlk_builder.h"

#ifdef QWELROLL_PATH

TEST(Lister, Smoke) {
  TempDir dir;
  dir.Write("d.tlk", TlkBuilder().Add("Hello").AddBlank().Add("A\nB", "vs_x", 1.5f).Bytes());
  const RunResult r = RunPiped(QWELROLL_PATH, {"d.tlk"}, dir.Path());
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(dir.Read("d.tab"), "");
}
#endif
