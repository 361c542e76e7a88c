/*
 * Checks Decode in-process: it takes chromosome text, an experiment and optional constants text,
 * and writes to two streams. DecodeText captures both streams and the status. The experiment is
 * the default unless a test builds one in code or loads the two-terminal fixture with overrides.
 * Accepted input returns 0 and writes the chromosome, each gene's formula, the linked and
 * simplified forms, a per-case table and the fitness. Refused input returns 2, writes nothing to
 * output and writes one "gep-lab decode:" line to errors.
 */
#include "lab/decode.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "experiment/experiment.hpp"
#include "experiment/experiment_file.hpp"

namespace gep::lab {
namespace {

struct Decoded {
  int status;
  std::string out;
  std::string errors;
};

// A default experiment and no constants text stand for a plain `gep-lab decode CHROMOSOME`.
Decoded DecodeText(const std::string& chromosome,
                   const experiment::Experiment& experiment = experiment::Experiment{},
                   const std::optional<std::string>& constants = std::nullopt) {
  std::ostringstream out;
  std::ostringstream errors;
  const int status = Decode(chromosome, out, errors, experiment, constants);
  return {status, out.str(), errors.str()};
}

// 3a: every value and error can be checked by hand against the targets.
TEST(DecodeTest, WritesFormulasValuesErrorsAndFitness) {
  // Each gene is the lone terminal a, so every value is 3*a and every error is the distance to the
  // target. For case 0: 3 × 2.455 = 7.365, and 59.6034017256 − 7.365 ≈ 52.2384. No case lands
  // close enough to count as a hit.
  const Decoded decoded = DecodeText("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
  EXPECT_EQ(decoded.status, 0);
  EXPECT_EQ(decoded.errors, "");
  EXPECT_EQ(decoded.out,
            "Chromosome: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n"
            "Gene 0: a\n"
            "Gene 1: a\n"
            "Gene 2: a\n"
            "Sum: a + a + a\n"
            "Simplified: 3*a\n"
            "\n"
            "case         a              target               value         error  hit\n"
            "   0     2.455       59.6034017256               7.365       52.2384  no\n"
            "   1   -9.4326       7156.64822054            -28.2978       7184.95  no\n"
            "   2   -6.6773       1728.13399325            -20.0319       1748.17  no\n"
            "   3    1.2794       7.68979355522              3.8382       3.85159  no\n"
            "   4   -3.8569       174.930560993            -11.5707       186.501  no\n"
            "   5    1.5304       12.9424565553              4.5912       8.35126  no\n"
            "   6   -6.0212       1126.35005791            -18.0636       1144.41  no\n"
            "   7    3.0407       125.886294553              9.1221       116.764  no\n"
            "   8    5.9687        1523.3989615             17.9061       1505.49  no\n"
            "   9   -2.2792       18.0611274137             -6.8376       24.8987  no\n"
            "\n"
            "Fitness: 310.66\n");
}

TEST(DecodeTest, NamesFormulasOfKnownChromosomes) {
  struct Case {
    const char* chromosome;
    const char* lines;  // consecutive lines the output holds
    const char* fitness;
  };
  // `lines` is matched as a substring anywhere in the output, and `fitness` only as its end. The
  // third chromosome's gene 0 is a/(a-a), an exact division by zero. That makes the whole
  // chromosome not viable, with fitness 0 and still status 0.
  constexpr Case kCases[] = {
      // The best of run of seed 1, pasted with its genes set apart.
      {"**+*a/aaaaaaa  ++-*-+aaaaaaa  **a+-*aaaaaaa",
       "Gene 0: a*a*a*(a/a+a)\nGene 1: a*a+(a-a)+(a+a-a)\nGene 2: (a*a+a)*(a-a)*a\n"
       "Sum: a*a*a*(a/a+a) + (a*a+(a-a)+(a+a-a)) + (a*a+a)*(a-a)*a\n"
       "Simplified: a^4 + a^3 + a^2 + a\n",
       "Fitness: 1000\n"},
      {"/aaaaaaaaaaaa/a+aaaaaaaaaa/a*aaaaaaaaaa",
       "Sum: a/a + a/(a+a) + a/(a*a)\nSimplified: (3*a + 2)/(2*a)\n", "Fitness: 309.1068\n"},
      {"/a-aaaaaaaaaa+aaaaaaaaaaaa*a/aaaaaaaaaa",
       "Gene 0: a/(a-a)   (not viable: divides by exactly zero)\nGene 1: a+a\n",
       "Not viable: a function rejects its arguments, so every case scores 0.\n\nFitness: 0\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.chromosome);
    const Decoded decoded = DecodeText(c.chromosome);
    EXPECT_EQ(decoded.status, 0);
    EXPECT_NE(decoded.out.find(c.lines), std::string::npos) << decoded.out;
    EXPECT_TRUE(decoded.out.ends_with(c.fitness)) << decoded.out;
  }
}

// Two terminals from a CSV, genes of 7 symbols, linked by multiplication:
// b*(b/b) times a-a is 0 (-0 where b is negative), and every case's error is
// its target's size, so the fitness is 1200 less their sum; the figures follow.
// A head of 50000 one-argument functions is one tree 50001 deep: its formula,
// simplified form and value come out as for any other.
TEST(DecodeTest, DecodesATreeAsDeepAsItsGene) {
  // Q decodes as sqrt, and a one-argument head gives a tail of one symbol, so the chromosome is
  // 50001 symbols. The expected formula nests 50000 sqrt( calls around a, and it must come out
  // unchanged both as the gene and as its simplified form.
  constexpr int kHead = 50000;
  experiment::Experiment deep;
  deep.functions = "Q";
  deep.headLength = kHead;
  deep.genes = 1;
  const Decoded decoded = DecodeText(std::string(kHead, 'Q') + "a", deep);
  ASSERT_EQ(decoded.status, 0) << decoded.errors;
  std::string formula;
  for (int i = 0; i < kHead; ++i) formula += "sqrt(";
  formula += "a" + std::string(kHead, ')');
  EXPECT_NE(decoded.out.find("Gene 0: " + formula), std::string::npos);
  EXPECT_NE(decoded.out.find("Simplified: " + formula + "\n"), std::string::npos);
}

TEST(DecodeTest, DecodesAChromosomeOfAnotherExperiment) {
  const experiment::Experiment experiment = *experiment::LoadExperiment(
      std::string(GEP_FIXTURE_DIR) + "/two_terminal_experiment.toml",
      std::vector<std::string>{"genes=2", "head_length=3", "linking_function=*"});
  // With genes=2 and head_length=3, each gene is 7 symbols: a head of 3 and a tail of 4, the tail
  // being one more than the head for two-argument functions. That makes 14 in all. The product is
  // b*0, so it is -0 exactly where b is negative, as in cases 3, 4, 7 and 11. The hits are the two
  // cases whose target is 0.
  const Decoded decoded = DecodeText("*b/bbab -aabbab", experiment);
  EXPECT_EQ(decoded.status, 0);
  EXPECT_EQ(decoded.errors, "");
  EXPECT_EQ(decoded.out,
            "Chromosome: *b/bbab-aabbab\n"
            "Gene 0: b*(b/b)\n"
            "Gene 1: a-a\n"
            "Linked by multiplication: (b*(b/b)) * (a-a)\n"
            "Simplified: 0\n"
            "\n"
            "case         a         b              target               value         error  hit\n"
            "   0         1         2                   3                   0             3  no\n"
            "   1        -2         3                  -8                   0             8  no\n"
            "   2       0.5         4                 2.5                   0           2.5  no\n"
            "   3         3        -1                   0                  -0             0  yes\n"
            "   4      -1.5        -2                 1.5                  -0           1.5  no\n"
            "   5         2         2                   6                   0             6  no\n"
            "   6         4       0.5                   6                   0             6  no\n"
            "   7        -3        -3                   6                  -0             6  no\n"
            "   8       1.5         1                   3                   0             3  no\n"
            "   9         0         5                   0                   0             0  yes\n"
            "  10      -0.5         6                -3.5                   0           3.5  no\n"
            "  11       2.5        -4                -7.5                  -0           7.5  no\n"
            "\n"
            "Fitness: 1153\n"
            // 47 / 12; the square root of 267 / 12; 1 - 267 / 260.25, the targets' mean 0.75.
            "Training: rmse 4.716990566028302, mae 3.9166666666666665, r2 -0.025936599423631135\n");
  // The experiment's own length, symbols and tails decide what is a chromosome.
  struct Case {
    const char* chromosome;
    const char* error;
  };
  // Each fault follows from this experiment's own shape. There are 14 symbols, not the default's
  // 39. The alphabet gains b. Gene 1 spans 7 to 13, so position 10 is already in its tail.
  constexpr Case kFaults[] = {
      {"*b/bbab-aabba", "gep-lab decode: a chromosome is 14 symbols, not 13\n"},
      {"*b/bbab-aabbac", "gep-lab decode: symbol 'c' at position 13 is not one of \"*+-/ab\"\n"},
      {"*b/bbab-aa/bab",
       "gep-lab decode: position 10 is in the tail of gene 1, which holds only terminals of "
       "\"ab\", not '/'\n"},
  };
  for (const Case& c : kFaults) {
    SCOPED_TRACE(c.chromosome);
    const Decoded refused = DecodeText(c.chromosome, experiment);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.errors, c.error);
  }
}

// Two genes of head 3, tail 4 and a domain of 4 indices of 2 constants each.
experiment::Experiment ConstantsExperiment() {
  // With constants > 0, each gene gains a domain of 4 index digits after its head of 3 and tail of
  // 4. That gives 11 symbols per gene and 22 for the chromosome, with '?' added to the alphabet.
  experiment::Experiment experiment;
  experiment.headLength = 3;
  experiment.genes = 2;
  experiment.constants = 2;
  return experiment;
}

// The constants are shown as stated, each in its shortest exact form, and the
// simplification folds them as numbers.
TEST(DecodeTest, ShowsTheChromosomesConstants) {
  // Neither gene's head holds '?', so the constants never enter a formula; they are only parsed
  // and echoed. Spaces around ',' and ';' are normalised, and 2e300 is printed as 2e+300.
  const Decoded decoded =
      DecodeText("+*a aaaa 1000  -aa aaaa 0101", ConstantsExperiment(), "0.1, -0 ;2e300,3");
  EXPECT_EQ(decoded.status, 0) << decoded.errors;
  EXPECT_TRUE(
      decoded.out.starts_with("Chromosome: +*aaaaa1000-aaaaaa0101\n"
                              "Constants: 0.1, -0; 2e+300, 3\n"
                              "Gene 0: a*a+a\n"
                              "Gene 1: a-a\n"
                              "Sum: (a*a+a) + (a-a)\n"
                              "Simplified: a^2 + a\n"))
      << decoded.out;
}

TEST(DecodeTest, RefusesConstantsThatDoNotFitTheChromosome) {
  const std::string example = "as \"1.5, -2; 0.25, 3\" for two genes of two";
  struct Case {
    const char* chromosome;
    std::optional<std::string> constants;
    std::string error;
  };
  // Gene 1 occupies positions 11 to 21, and its domain 18 to 21. A '2' at 21 is out of the index
  // range 0 to 1, and an 'a' at 18 is not a digit. In the third case the '0' at 6 falls in gene
  // 0's tail, where a digit is refused as outside the alphabet. A std::nullopt (no --constants at
  // all) gets a different message from empty text.
  const Case kCases[] = {
      {"+?aaaaa1000*a?aaaa1002", "1,2;3,4",
       "position 21 is in the constants' domain of gene 1, which holds indices 0 to 1, not '2'"},
      {"+?aaaaa1000*a?aaaaa001", "1,2;3,4",
       "position 18 is in the constants' domain of gene 1, which holds indices 0 to 1, not 'a'"},
      {"+?aaaa01000*a?aaaa1001", "1,2;3,4", "symbol '0' at position 6 is not one of \"*+-/a?\""},
      {"+?aaaaa1000*a?aaaa1001", std::nullopt,
       "--constants: the experiment gives each gene 2 constants: state the chromosome's, gene by "
       "gene, " +
           example},
      {"+?aaaaa1000*a?aaaa1001", "1,2",
       "--constants: states the constants of 1 genes where the chromosome has 2"},
      {"+?aaaaa1000*a?aaaa1001", "1,2;3,4;5,6",
       "--constants: states the constants of 3 genes where the chromosome has 2"},
      {"+?aaaaa1000*a?aaaa1001", "1,2;3",
       "--constants: gene 1 has 1 constants where the experiment gives each gene 2"},
      {"+?aaaaa1000*a?aaaa1001", "1,2,3;4,5",
       "--constants: gene 0 has 3 constants where the experiment gives each gene 2"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.chromosome + std::string(" ") + c.constants.value_or("(none)"));
    const Decoded decoded = DecodeText(c.chromosome, ConstantsExperiment(), c.constants);
    EXPECT_EQ(decoded.status, 2);
    EXPECT_EQ(decoded.out, "");
    EXPECT_EQ(decoded.errors, "gep-lab decode: " + c.error + "\n");
  }
  // Any text that does not split into finite decimal numbers gets one message quoting it. That
  // covers an empty item or gene, a trailing ';', inf, nan, hex floats and 1e999, which overflows
  // a double.
  for (const char* text : {"", "1,;3,4", "1,2;;3,4", "1,x;3,4", "1,inf;3,4", "1,nan;3,4",
                           "1,2;3,4;", "0x1p3,2;3,4", "1e999,2;3,4"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(DecodeText("+?aaaaa1000*a?aaaa1001", ConstantsExperiment(), text).errors,
              fmt::format("gep-lab decode: --constants: \"{}\" is not finite numbers separated by "
                          "',' within a gene and ';' between genes, {}\n",
                          text, example));
  }
  // `{}` is the default experiment, whose key constants is 0, so any --constants text is refused
  // before it is parsed.
  EXPECT_EQ(DecodeText("**a+a*aaaaaaa-**aa/aaaaaaa+aa/-+aaaaaaa", {}, "1").errors,
            "gep-lab decode: --constants: the experiment has no constants (its key constants is "
            "0)\n");
}

}  // namespace
}  // namespace gep::lab
