#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "experiment/refusal.hpp"

namespace gep::test_support {

// How much of a refusal's text is fixed: all of it, or a beginning followed
// by a library's own words (a TOML or formula parser's message).
enum class RefusalMatch { kWhole, kBeginning };

// Checks that `result` is a refusal whose text ("WHERE: KEY: REASON") is `text`.
template <typename Result>
void ExpectRefusal(const Result& result, std::string_view text,
                   RefusalMatch match = RefusalMatch::kWhole) {
  if (result) {
    ADD_FAILURE() << "accepted; expected the refusal " << text;
    return;
  }
  const std::string actual = result.refusal().Text();
  if (match == RefusalMatch::kWhole) {
    EXPECT_EQ(actual, text);
  } else {
    EXPECT_TRUE(actual.starts_with(text)) << actual << "\ndoes not begin with\n" << text;
  }
}

}  // namespace gep::test_support
