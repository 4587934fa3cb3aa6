// The progress bar's text and when it is due; whether it shows at all depends on standard error
// being a terminal, which the process tests' pipes never are (and their standard error stays
// empty on success).
#include <gtest/gtest.h>

#include <chrono>

#include "tools/pnmhost/progress_bar.h"

namespace {

TEST(ProgressBar, TextShowsRowsDoneOfRows)
{
    EXPECT_EQ(progressText("loading a.pgm", 0, 480, "rows"),
              "\rloading a.pgm [--------------------] 0/480 rows");
    EXPECT_EQ(progressText("loading a.pgm", 17, 480, "rows"),
              "\rloading a.pgm [--------------------] 17/480 rows");
    EXPECT_EQ(progressText("loading a.pgm", 240, 480, "rows"),
              "\rloading a.pgm [##########----------] 240/480 rows");
    EXPECT_EQ(progressText("converting", 3, 3, "files"),
              "\rconverting [####################] 3/3 files");
    EXPECT_EQ(progressText("saving b.pgm", 0, 0, "rows"), "\rsaving b.pgm [####################] 0/0 rows");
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
