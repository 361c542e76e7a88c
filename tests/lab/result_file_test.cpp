#include "lab/result_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/report_files.hpp"

namespace gep::lab {
namespace {

namespace fs = std::filesystem;

using test_support::ReadFile;
using test_support::WriteFile;

class ResultFileTest : public test_support::ScratchDirectoryTest {};

// A full disk is named as such, and the stream stops taking lines.
TEST(DescriptorBufferTest, NamesTheErrorOfAFullDisk) {
  const int descriptor = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(descriptor, 0);
  detail::DescriptorBuffer buffer(descriptor);
  std::ostream stream(&buffer);
  stream << std::string(100, 'x') << '\n';
  EXPECT_TRUE(stream.good());  // still in the buffer
  stream.flush();
  EXPECT_FALSE(stream.good());
  EXPECT_EQ(buffer.error(), ENOSPC);
  ::close(descriptor);
}

// Whatever the sizes of the writes, the file receives every byte in order.
TEST_F(ResultFileTest, WritesLongAndShortPiecesInOrder) {
  const std::string target = Path("out.jsonl");
  std::string error;
  const auto file = ResultFile::Create(target, false, error);
  ASSERT_NE(file, nullptr) << error;
  std::string expected;
  for (const std::size_t size : {10U, 70000U, 1U, 65535U, 200000U, 3U}) {
    const std::string piece(size, static_cast<char>('a' + size % 26));
    file->stream() << piece;
    expected += piece;
  }
  ASSERT_TRUE(file->Commit(error)) << error;
  EXPECT_EQ(ReadFile(target), expected);
}

// A file gep-lab writes is a regular file or a new name: a symbolic link is
// never followed nor replaced, dangling or not, and only with --force is an
// existing file replaced.
TEST_F(ResultFileTest, TargetIsARegularFileOrANewName) {
  WriteFile(Path("regular"), "kept\n");
  fs::create_symlink(Path("regular"), Path("link"));
  fs::create_symlink(Path("nowhere"), Path("dangling"));
  struct Case {
    std::string target;
    bool replace;
    std::string error;  // empty: accepted
  };
  const Case kCases[] = {
      {Path("new"), false, ""},
      {Path("regular"), true, ""},
      {Path("regular"), false, "exists (use --force to replace it)"},
      {Path("link"), true, "is a symbolic link: results go to a regular file or a new name only"},
      {Path("dangling"), true,
       "is a symbolic link: results go to a regular file or a new name only"},
      {"/dev/stdout", true, "is a symbolic link: results go to a regular file or a new name only"},
      {"/dev/null", true, "exists and is not a regular file"},
      {directory_.string(), true, "exists and is not a regular file"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.target);
    std::optional<detail::FileIdentity> existing;
    std::string error;
    EXPECT_EQ(detail::CheckTarget(c.target, c.replace, existing, error), c.error.empty());
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(existing.has_value(), c.error.empty() && c.target == Path("regular"));
  }
  EXPECT_EQ(fs::read_symlink(Path("link")), Path("regular"));
  EXPECT_EQ(fs::read_symlink(Path("dangling")), Path("nowhere"));
}

// The check for an existing target holds at the moment of publishing: a file
// that appeared at the name, or took the place of the one that was there, is
// not replaced, and the partial file keeps the results.
TEST_F(ResultFileTest, PublishReplacesOnlyTheFileThatWasThere) {
  struct Case {
    std::string name;
    bool existedAtStart;
    bool replacedMeanwhile;  // another writer's file is at the name when publishing
    detail::Publication publication;
  };
  const Case kCases[] = {
      {"new name", false, false, detail::Publication::kDone},
      {"appeared", false, true, detail::Publication::kTargetTaken},
      {"same file", true, false, detail::Publication::kDone},
      {"taken over", true, true, detail::Publication::kTargetTaken},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string target = Path(c.name);
    const std::string partial = target + ".partial";
    if (c.existedAtStart) WriteFile(target, "old\n");
    std::optional<detail::FileIdentity> existing;
    std::string error;
    ASSERT_TRUE(detail::CheckTarget(target, true, existing, error)) << error;
    WriteFile(partial, "results\n");
    if (c.replacedMeanwhile) {
      WriteFile(target + ".theirs", "theirs\n");
      fs::rename(target + ".theirs", target);
    }
    EXPECT_EQ(detail::Publish(partial, target, existing, error), c.publication) << error;
    const bool done = c.publication == detail::Publication::kDone;
    EXPECT_EQ(ReadFile(target), done ? "results\n" : "theirs\n");
    EXPECT_EQ(fs::exists(partial), !done);
  }
}

// A writer's own partial name passes over a file an earlier process of the
// same id left; a target that appears meanwhile keeps the results under the
// partial name, which the reason gives.
TEST_F(ResultFileTest, APrivatePartialNameSurvivesAStaleOneAndALostRace) {
  const std::string target = Path("model.txt");
  const std::string stale = target + ".partial-" + std::to_string(::getpid());
  WriteFile(stale, "an earlier process's\n");
  std::string error;
  auto file = ResultFile::Create(target, true, error);
  ASSERT_NE(file, nullptr) << error;
  EXPECT_EQ(file->partialName(), stale + "-1");
  file->stream() << "mine\n";
  WriteFile(target, "theirs\n");
  EXPECT_FALSE(file->Commit(error));
  EXPECT_EQ(error,
            "appeared while the results were written and is not replaced; they are kept in " +
                stale + "-1");
  file.reset();
  EXPECT_EQ(ReadFile(target), "theirs\n");
  EXPECT_EQ(ReadFile(stale + "-1"), "mine\n");
  EXPECT_EQ(ReadFile(stale), "an earlier process's\n");
}

}  // namespace
}  // namespace gep::lab
