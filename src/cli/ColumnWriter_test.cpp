/*
 * Table-driven checks of FormatColumns cover width rules, run splitting, code-point counting and
 * edge input. A second test shows that Write only buffers until Flush.
 */
#include "cli/ColumnWriter.h"

#include <gtest/gtest.h>

namespace tarvo::cli {

TEST(ColumnWriter, AlignsRunsOfLinesInCodePoints) {
  struct Case { const char* name; const char* in; const char* out; };
  // In the Chinese case, "  profile-name" has 14 code points, so the width is 15, and "  名称", at 4
  // code points, gets 11 blanks. In the split case, column 0 is 12 wide over all three lines,
  // while column 1 is aligned separately for the first and third lines.
  const Case cases[] = {
      {"minimum width 8", "  a\tx\n  bb\ty\n", "  a     x\n  bb    y\n"},
      {"widest cell plus one", "  configure\tc\n  get\tg\n", "  configure c\n  get       g\n"},
      {"chinese counts one per character",
       "  名称\t值\n  profile-name\tx\n", "  名称           值\n  profile-name x\n"},
      {"a line without tabs ends the run",
       "  a\tx\nheading\n  longer-cell\ty\n", "  a     x\nheading\n  longer-cell y\n"},
      {"a line with fewer cells splits the later column",
       "  a\tb\tfirst\n  \tsecond\n  ccccccccc\tdddddddddd\tthird\n",
       "  a         b       first\n            second\n  ccccccccc dddddddddd third\n"},
      {"text after the last tab is unpadded", "x\ty", "x       y"},
      {"empty input", "", ""},
      {"invalid bytes count one each", "\xff\xfe\tz\n", "\xff\xfe      z\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FormatColumns(c.in), c.out);
  }
}

TEST(ColumnWriter, NothingWrittenBeforeFlush) {
  std::ostringstream out;
  ColumnWriter w(out);
  w.Write("  a\tb\n");
  EXPECT_EQ(out.str(), "");
  w.Flush();
  EXPECT_EQ(out.str(), "  a     b\n");
}

}  // namespace tarvo::cli
