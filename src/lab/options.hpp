#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gep::lab {

// Reads a whole decimal number from `low` to `high`: digits only, no sign or
// spaces. On failure returns nullopt and puts the reason in `error`.
std::optional<std::uint64_t> ParseWholeNumber(std::string_view text, std::uint64_t low,
                                              std::uint64_t high, std::string& error);

struct Shard {
  std::uint64_t index = 1;  // from 1
  std::uint64_t count = 1;
};

// Reads "I/K" with 1 <= I <= K.
std::optional<Shard> ParseShard(std::string_view text, std::string& error);

struct SeedRange {
  std::uint64_t first = 1;
  std::uint64_t count = 0;
};

// The I-th of K contiguous slices of `range`, as equal as possible: the first
// (count mod K) slices are one seed longer.
SeedRange ShardSlice(const SeedRange& range, const Shard& shard);

}  // namespace gep::lab
