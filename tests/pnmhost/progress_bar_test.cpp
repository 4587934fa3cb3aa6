// The progress bar's text and when it is due; whether it shows at all depends on standard error
// being a terminal, which the process tests' pipes never are (and their standard error stays
// empty on success).
#include <gtest/gtest.h>

#include <chrono>

#include "tools/pnmhost/lines/progress_bar.h"

namespace {

TEST(ProgressBar, TextShowsTheShareDoneAndWhatIsCounted)
{
    EXPECT_EQ(progressText("converting a.pgm", 0, 8000, "rows"),
              "\rconverting a.pgm [--------------------]   0% 0/8000 rows");
    EXPECT_EQ(progressText("converting a.pgm", 1234, 8000, "rows"),
              "\rconverting a.pgm [###-----------------]  15% 1234/8000 rows");
    EXPECT_EQ(progressText("converting a.pgm", 4000, 8000, "rows"),
              "\rconverting a.pgm [##########----------]  50% 4000/8000 rows");
    EXPECT_EQ(progressText("converting a.pgm", 7999, 8000, "rows"),
              "\rconverting a.pgm [###################-]  99% 7999/8000 rows");
    EXPECT_EQ(progressText("converting", 3, 3, "files"), "\rconverting [####################] 100% 3/3 files");
    EXPECT_EQ(progressText("saving b.pgm", 0, 0, "rows"), "\rsaving b.pgm [####################] 100% 0/0 rows");
    // Rows times 100 would overflow 32 bits for the tallest images.
    EXPECT_EQ(progressText("x", 2000000000, 2147483647, "rows"),
              "\rx [##################--]  93% 2000000000/2147483647 rows");
}

TEST(ProgressBar, DueAfterHalfASecond)
{
    using std::chrono::milliseconds;
    EXPECT_FALSE(progressDue(milliseconds(0)));
    EXPECT_FALSE(progressDue(milliseconds(500)));
    EXPECT_TRUE(progressDue(milliseconds(501)));
    EXPECT_TRUE(progressDue(milliseconds(60000)));
}

}  // namespace
