/*
 * Draws charts through a gnuplot child process. GnuplotScript turns a Chart into one
 * self-contained script: terminal and labels, one inline data block per series, then a single plot
 * command naming those blocks. RunGnuplot checks that gnuplot is on PATH and spawns it with its
 * three standard streams wired to a socket and two pipes. Exchange then feeds the script while it
 * collects the image and the messages. The image is returned only when gnuplot exits with status 0
 * and wrote something.
 */
#include "lab/gnuplot.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>

// Passed to posix_spawnp so that gnuplot inherits this process's environment.
extern char** environ;

namespace gep::lab {

namespace {

std::string Lowercase(std::string_view text) {
  std::string lower(text);
  std::ranges::transform(lower, lower.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// Titles and labels are ours, but a double-quoted gnuplot string still must not
// be able to end early or expand escapes.
std::string Quoted(std::string_view text) {
  // Each quote or backslash gets a backslash before it, and newlines are dropped; for example, a"b
  // becomes "a\"b".
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    if (c == '\n') continue;
    quoted += c;
  }
  return quoted + "\"";
}

void AppendDataBlock(std::string& script, std::size_t index, const ChartSeries& series) {
  script += fmt::format("$series{} << EOD\n", index);
  // Rows stop at the shorter of x and y, and a third column is added only where yHigh has an
  // entry. For example, x {1,2} and y {3,4} with no yHigh give the rows "1 3" and "2 4".
  for (std::size_t i = 0; i < series.x.size() && i < series.y.size(); ++i) {
    script += fmt::format("{} {}", series.x[i], series.y[i]);
    if (i < series.yHigh.size()) script += fmt::format(" {}", series.yHigh[i]);
    script += '\n';
  }
  script += "EOD\n";
}

std::string PlotClause(std::size_t index, const ChartSeries& series) {
  // A band also plots column 3, the high edge. A right-axis series uses x1y2, whose axis
  // GnuplotScript sets up only when rightLabel is not empty.
  const std::string columns = series.yHigh.empty() ? "1:2" : "1:2:3";
  return fmt::format("$series{} using {} axes {} with {} title {}", index, columns,
                     series.rightAxis ? "x1y2" : "x1y1", series.style, Quoted(series.title));
}

}  // namespace

std::optional<ImageFormat> ImageFormatFor(std::string_view path) {
  const std::string lower = Lowercase(path);
  if (lower.ends_with(".svg")) return ImageFormat::kSvg;
  if (lower.ends_with(".png")) return ImageFormat::kPng;
  return std::nullopt;
}

std::string GnuplotScript(const Chart& chart, ImageFormat format) {
  std::string script = format == ImageFormat::kSvg
                           ? "set terminal svg size 800,480 dynamic background rgb 'white'\n"
                           : "set terminal pngcairo size 800,480\n";
  // Plain text: a file name's underscores must not turn into subscripts.
  script +=
      "set termoption noenhanced\nset output\n";  // standard output: the caller writes the file
  script += fmt::format("set title {}\nset xlabel {}\nset ylabel {}\n", Quoted(chart.title),
                        Quoted(chart.xLabel), Quoted(chart.yLabel));
  script += "set key outside bottom center horizontal\nset grid\n";
  if (!chart.rightLabel.empty()) {
    script +=
        fmt::format("set y2label {}\nset y2tics\nset ytics nomirror\n", Quoted(chart.rightLabel));
  }
  // Every data block is written before the plot command, because gnuplot must have read a $seriesN
  // block before a clause can name it. The shared index i ties each block to its clause.
  for (std::size_t i = 0; i < chart.series.size(); ++i) AppendDataBlock(script, i, chart.series[i]);
  script += "plot ";
  for (std::size_t i = 0; i < chart.series.size(); ++i) {
    // Each clause after the first starts on a continuation line, so the whole plot stays one
    // gnuplot statement.
    if (i > 0) script += ", \\\n     ";
    script += PlotClause(i, chart.series[i]);
  }
  return script + "\n";
}

namespace {

// A pipe whose ends close with their owner.
// The script goes through a socket rather than a pipe, so that a gnuplot that
// dies early gives this process a write error instead of SIGPIPE.
struct Pipe {
  // ends[0] reads and ends[1] writes. A value of -1 marks an end that is closed or was never made;
  // the close methods skip it, so no descriptor is closed twice.
  std::array<int, 2> ends{-1, -1};
  explicit Pipe(bool socket = false) {
    // Close-on-exec keeps these descriptors out of gnuplot, which receives only the dup2 copies
    // made as its standard streams. Closing the parent's write end is therefore enough for gnuplot
    // to see end of input.
    const int made = socket ? socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data())
                            : pipe2(ends.data(), O_CLOEXEC);
    if (made != 0) ends = {-1, -1};
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  bool ok() const { return ends[0] >= 0; }
  void CloseRead() {
    if (ends[0] >= 0) close(ends[0]);
    ends[0] = -1;
  }
  void CloseWrite() {
    if (ends[1] >= 0) close(ends[1]);
    ends[1] = -1;
  }
};

bool IsOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  // Without PATH, /usr/bin and /bin are searched. Each colon-separated folder is tried for an
  // executable file named `program`.
  std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string folder(rest.substr(0, colon));
    if (access((folder + "/" + program).c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return false;
}

// Feeds the script and drains both outputs at once, so neither side can block
// the other whatever the sizes.
void Exchange(int input, int output, int errors, const std::string& script, std::string& image,
              std::string& messages) {
  std::size_t written = 0;
  std::array<pollfd, 3> fds{pollfd{output, POLLIN, 0}, pollfd{errors, POLLIN, 0},
                            pollfd{input, POLLOUT, 0}};
  // Counts the streams still open. A stream leaves the poll set when its fd is set to -1, which
  // poll ignores.
  int open = 3;
  std::array<char, 65536> chunk{};
  while (open > 0) {
    // poll waits without a timeout. An interrupted wait is retried, and any other failure ends the
    // exchange.
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (std::size_t i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = read(fds[i].fd, chunk.data(), chunk.size());
      if (got > 0) {
        (i == 0 ? image : messages).append(chunk.data(), static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open;
      }
    }
    if (fds[2].fd >= 0 && fds[2].revents != 0) {
      const ssize_t sent =
          send(input, script.data() + written, script.size() - written, MSG_NOSIGNAL);
      if (sent > 0) written += static_cast<std::size_t>(sent);
      // A send failure other than EINTR, for example after gnuplot has exited, counts the script
      // as fully sent. The socket is then closed, and the loop can end once the reads do.
      if (sent < 0 && errno != EINTR) written = script.size();
      if (written == script.size()) {
        // Closing the input tells gnuplot its script is complete; it then finishes and closes its
        // outputs, which ends the loop.
        close(input);
        fds[2].fd = -1;
        --open;
      }
    }
  }
  // If poll failed while the script was still being sent, the input is closed here instead.
  if (fds[2].fd >= 0) close(input);
}

}  // namespace

experiment::Expected<std::string> RunGnuplot(const std::string& script) {
  const auto refuse = [](std::string reason) {
    return experiment::Refusal{std::nullopt, "", std::move(reason)};
  };
  if (!IsOnPath("gnuplot")) {
    return refuse("gnuplot is not installed (Debian package gnuplot-nox)");
  }
  // Only the input is the socket described above; both outputs are plain pipes.
  Pipe input(true);
  Pipe output;
  Pipe errors;
  if (!input.ok() || !output.ok() || !errors.ok()) {
    return refuse("cannot create pipes for gnuplot");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input.ends[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output.ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errors.ends[1], STDERR_FILENO);
  std::array<char*, 2> arguments{const_cast<char*>("gnuplot"), nullptr};
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, "gnuplot", &actions, nullptr, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    return refuse(fmt::format("cannot start gnuplot: {}", std::strerror(spawned)));
  }
  // The parent closes the child's ends right after the spawn. An output write end left open here
  // would keep its read end from ever seeing end of file.
  input.CloseRead();
  output.CloseWrite();
  errors.CloseWrite();
  std::string image;
  std::string messages;
  Exchange(input.ends[1], output.ends[0], errors.ends[0], script, image, messages);
  // Exchange has already closed this end, so it is cleared to stop the Pipe destructor from
  // closing it again.
  input.ends[1] = -1;
  int status = 0;
  // Retries the wait while it is interrupted by a signal.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || image.empty()) {
    // Trailing newlines and spaces are trimmed so the refusal stays one line. A silent gnuplot
    // gives "no output".
    const std::size_t end = messages.find_last_not_of("\n ");
    return refuse(fmt::format("gnuplot failed: {}",
                              messages.empty() ? "no output" : messages.substr(0, end + 1)));
  }
  return image;
}

}  // namespace gep::lab
