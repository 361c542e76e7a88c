// Bad input to decode and find-seed, through the built gep-lab: one line on
// standard error, nothing on standard output, exit status 2.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/report_files.hpp"

namespace gep::lab {
namespace {

// Exit status of the tool, or -1 when it did not exit normally, with the full text it wrote to
// standard output and to standard error.
struct Outcome {
  int status;
  std::string out;
  std::string errors;
};

class DecodeFindSeedErrorsTest : public test_support::ScratchDirectoryTest {
 protected:
  // Runs the built tool through the shell. The binary path and the two output files are
  // single-quoted, but `arguments` is pasted in unquoted, so each case's own quotes and `$(...)`
  // are read by the shell. Standard input comes from /dev/null so the tool can never wait on a
  // terminal. Each call overwrites the same two files, so calls must not overlap.
  Outcome GepLab(const std::string& arguments) const {
    const auto out = directory_ / "stdout";
    const auto errors = directory_ / "stderr";
    const std::string command = std::string("'") + GEP_BINARY_DIR + "/gep-lab' " + arguments +
                                " >'" + out.string() + "' 2>'" + errors.string() + "' </dev/null";
    const int raw = std::system(command.c_str());
    // std::system returns a wait status, not the exit code. A run killed by a signal gives -1
    // here, so a crash can never pass as the expected 2.
    const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return {status, test_support::ReadFile(out), test_support::ReadFile(errors)};
  }
};

TEST_F(DecodeFindSeedErrorsTest, RefusesBadInputWithOneLine) {
  const std::string dir = directory_.string();
  test_support::WriteFile(directory_ / "empty.txt", "");
  const std::string seed1 = test_support::Fixture("seed_1_report.txt");
  test_support::WriteFile(directory_ / "header.txt", seed1.substr(0, seed1.find("Generation")));
  test_support::WriteFile(directory_ / "cut.txt", seed1.substr(0, seed1.find("-[ 3]")) + "\n");
  test_support::WriteFile(directory_ / "good.txt", seed1);
  struct Case {
    std::string arguments;
    std::string error;  // the whole of standard error
  };
  // The decode cases use the default experiment: 39 symbols in three genes of 13, each with a head
  // of 6 and a tail of 7. Gene 1 spans positions 13 to 25 and its tail starts at 19. So the '*' at
  // 25 in the fourth case breaks the tail rule, while the 'b' at 38 in the third case breaks the
  // alphabet. The window bounds are 0 to 2^32-1. 2106-02-07T06:28:16 is exactly 2^32 seconds, one
  // past the limit, and 2026-02-30 is not a calendar date.
  const Case kCases[] = {
      {"decode '**+*a/aaaaaaa++-*-+aaaaaaa**a+-*aaaaaa'",
       "gep-lab decode: a chromosome is 39 symbols, not 38\n"},
      {"decode '**+*a/aaaaaaa++-*-+aaaaaaa**a+-*aaaaaaaa'",
       "gep-lab decode: a chromosome is 39 symbols, not 40\n"},
      {"decode '**+*a/aaaaaaa++-*-+aaaaaaa**a+-*aaaaaab'",
       "gep-lab decode: symbol 'b' at position 38 is not one of \"*+-/a\"\n"},
      {"decode '**+*a/aaaaaaa++-*-+aaaaaa***a+-*aaaaaaa'",
       "gep-lab decode: position 25 is in the tail of gene 1, which holds only 'a', not '*'\n"},
      {"decode", "gep-lab decode: a chromosome is 39 symbols, not 0\n"},
      // Symbols are counted, not the bytes of their text; control bytes are shown escaped.
      {"decode '**+*a/aaaaaaa++-*-+aaaaaaa**a+-*aaaaaa\xC4\x81'",
       "gep-lab decode: symbol '\xC4\x81' at position 38 is not one of \"*+-/a\"\n"},
      {"decode \"$(printf '\\033[2J')**+*a/aaaaaaa++-*-+aaaaaaa**a+-*aaa\"",
       "gep-lab decode: symbol '\\x1b' at position 0 is not one of \"*+-/a\"\n"},
      {"decode --frob aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
       "gep-lab decode: unknown option --frob\n"},
      {"find-seed " + dir + "/missing.txt",
       "gep-lab find-seed: " + dir +
           "/missing.txt: cannot read the report: No such file or "
           "directory\n"},
      {"find-seed " + dir,
       "gep-lab find-seed: " + dir + ": cannot read the report: not a regular file\n"},
      {"find-seed " + dir + "/empty.txt",
       "gep-lab find-seed: " + dir + "/empty.txt: line 1: no report: the file is empty\n"},
      {"find-seed " + dir + "/header.txt",
       "gep-lab find-seed: " + dir + "/header.txt: no generation listing to search with\n"},
      {"find-seed " + dir + "/cut.txt",
       "gep-lab find-seed: " + dir +
           "/cut.txt: line 45: expected chromosome 3: 39 symbols of "
           "\"*+-/a\", \"-[ 3] = \" and a fitness\n"},
      {"find-seed " + dir + "/good.txt --set population_size=31",
       "gep-lab find-seed: " + dir +
           "/good.txt: run 1 is not of the experiment searched: its "
           "header states population size 30 where the experiment has 31; give the run's "
           "experiment "
           "with --experiment and --set\n"},
      {"find-seed " + dir + "/good.txt --window abc",
       "gep-lab find-seed: --window abc: expected a whole number of seconds from 0 to "
       "4294967295\n"},
      {"find-seed " + dir + "/good.txt --window 4294967296",
       "gep-lab find-seed: --window 4294967296: expected a whole number of seconds from 0 to "
       "4294967295\n"},
      {"find-seed " + dir + "/good.txt --window=-5",
       "gep-lab find-seed: --window -5: expected a whole number of seconds from 0 to "
       "4294967295\n"},
      {"find-seed " + dir + "/good.txt --around yesterday",
       "gep-lab find-seed: --around yesterday: expected seconds since 1970 (0 to 4294967295) "
       "or a UTC time YYYY-MM-DDTHH:MM:SS\n"},
      {"find-seed " + dir + "/good.txt --around 2026-02-30T00:00:00",
       "gep-lab find-seed: --around 2026-02-30T00:00:00: expected seconds since 1970 (0 to "
       "4294967295) or a UTC time YYYY-MM-DDTHH:MM:SS\n"},
      {"find-seed " + dir + "/good.txt --around 2106-02-07T06:28:16",
       "gep-lab find-seed: --around 2106-02-07T06:28:16: expected seconds since 1970 (0 to "
       "4294967295) or a UTC time YYYY-MM-DDTHH:MM:SS\n"},
  };
  // Every case must fail the same way: status 2, nothing on standard output, and standard error
  // equal to the whole expected line. SCOPED_TRACE tags any failure with the case's arguments.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.arguments);
    const Outcome outcome = GepLab(c.arguments);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.errors, c.error);
  }
  // A chromosome may begin with '-' although options do too.
  const Outcome leadingMinus = GepLab("decode '-a*aaaaaaaaaa  aaaaaaaaaaaaa  aaaaaaaaaaaaa'");
  // Runs of spaces between genes are dropped. The echoed chromosome is the 39 symbols joined, and
  // gene 0, "-a*…", reads as a-a*a.
  EXPECT_EQ(leadingMinus.status, 0);
  EXPECT_TRUE(
      leadingMinus.out.starts_with("Chromosome: -a*aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n"
                                   "Gene 0: a-a*a\n"));
  // Options the tool does not know are refused by the command line itself.
  const Outcome unknown = GepLab("find-seed " + dir + "/good.txt --fast");
  // This refusal comes from the argument parser, so it carries the bare "gep-lab:" prefix, not the
  // subcommand's. Only its first line is compared, since more text may follow it.
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.out, "");
  EXPECT_EQ(unknown.errors.substr(0, unknown.errors.find('\n')),
            "gep-lab: The following argument was not expected: --fast (see --help)");
}

}  // namespace
}  // namespace gep::lab
