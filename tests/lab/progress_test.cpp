#include "lab/progress.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace gep::lab {
namespace {

// Updates draw only when their interval has passed; the closing state is
// always drawn, in the form the style asks for.
TEST(ProgressTest, EachStyleClosesInItsOwnForm) {
  struct Case {
    Progress::Style style;
    std::string start;
    std::string end;
  };
  const Case kCases[] = {
      {Progress::Style::kBar, "\r[##############################] 20/20 runs, ", " s left \n"},
      {Progress::Style::kLines, "20/20 runs, ", " s left\n"},
      {Progress::Style::kQuiet, "", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.style));
    std::ostringstream stream;
    Progress progress(stream, 20, c.style);
    for (std::uint64_t done = 1; done <= 20; ++done) progress.Update(done);
    progress.Finish(20);
    const std::string text = stream.str();
    // A slow machine may draw the bar once more before its end, never a line.
    const std::size_t closing = c.style == Progress::Style::kBar ? text.rfind('\r') : 0;
    ASSERT_NE(closing, std::string::npos);
    EXPECT_EQ(text.substr(closing, c.start.size()), c.start);
    ASSERT_GE(text.size(), c.end.size());
    EXPECT_EQ(text.substr(text.size() - c.end.size()), c.end);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'),
              c.style == Progress::Style::kQuiet ? 0 : 1);
  }
}

}  // namespace
}  // namespace gep::lab
