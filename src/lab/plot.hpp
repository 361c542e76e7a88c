#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace gep::lab {

struct PlotOptions {
  std::optional<std::string> report;  // a report file: best and average by generation
  std::vector<std::string> results;   // result files: P(g) with its band, and the effort
  std::string output;                 // .svg or .png
  std::optional<std::string> run;     // which run of the report, from 1; default the last
};

// Draws the chart that the options ask for into `output` through gnuplot.
// Returns 0, or 2 with one line on `err` for an option, a file or a missing
// gnuplot.
int Plot(const PlotOptions& options, std::ostream& err);

}  // namespace gep::lab
