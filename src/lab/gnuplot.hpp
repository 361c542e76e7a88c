#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "experiment/refusal.hpp"

namespace gep::lab {

enum class ImageFormat { kSvg, kPng };

// The image format that a file name asks for by its extension (.svg or .png,
// in any letter case); nothing for any other name.
std::optional<ImageFormat> ImageFormatFor(std::string_view path);

// One line of a chart: y against x, drawn on the left axis or on the second
// axis at the right.
struct ChartSeries {
  std::string title;
  std::vector<double> x;
  std::vector<double> y;
  bool rightAxis = false;
  std::string style = "lines";  // a gnuplot "with" clause, e.g. "filledcurves"
  std::vector<double> yHigh;    // for a band: y is the low edge, yHigh the high one
};

struct Chart {
  std::string title;
  std::string xLabel;
  std::string yLabel;
  std::string rightLabel;  // empty: no second axis
  std::vector<ChartSeries> series;
};

// The gnuplot script that draws `chart` to standard output in `format`. The
// data travel inside the script; no file name appears in it.
std::string GnuplotScript(const Chart& chart, ImageFormat format);

// Runs gnuplot as a child process with `script` on its standard input and
// returns the image it wrote to its standard output, or why there is none.
experiment::Expected<std::string> RunGnuplot(const std::string& script);

}  // namespace gep::lab
