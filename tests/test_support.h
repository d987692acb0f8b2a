// Shared helpers: convert a few KMF records in memory, or run the whole
// program on a file, and look at the exact bytes.
#pragma once

#include <sys/types.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "output/output.h"

namespace kmf2pl::test {

// The header line and a second line, which the run skips.
inline constexpr std::string_view KMF_HEAD = " Kestro KMF file\n(second line)\n";

// Converts record lines (no header) with the options given, in memory, and
// returns the plot stream.
std::string plot(std::string_view records, std::initializer_list<std::string_view> options = {});

// Text and numbers joined by appending: GCC 12 at -O2 and -O3 gives a false
// -Wrestrict warning for a literal + std::string temporary.
template <typename... Pieces>
std::string cat(const Pieces&... pieces) {
  std::string s;
  const auto append = [&s](const auto& piece) {
    using Piece = std::decay_t<decltype(piece)>;
    if constexpr (std::is_arithmetic_v<Piece> && !std::is_same_v<Piece, char>) {
      s += std::to_string(piece);
    } else {
      s += piece;
    }
  };
  (append(pieces), ...);
  return s;
}

// A folder that removes itself.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }
  // Writes bytes to a file in the folder and returns its path.
  std::string write(std::string_view name, std::string_view bytes) const;

 private:
  std::string path_;
};

std::string read_file(const std::string& path);
bool file_exists(const std::string& path);

struct RunResult {
  int status = -1;
  std::string err;
  std::string out;  // standard output, of a child process
};

// run_conversion in this process, with these arguments after the program
// name, standard error captured; with advice, as when standard error is a
// terminal, failure messages are followed by advice.
RunResult run(const std::vector<std::string>& args, const DevicePaths& devices = {}, bool advice = false);

// The built program as a child process, in folder cwd when one is given;
// its standard error and output captured.
RunResult run_program(const std::vector<std::string>& args, const std::string& cwd = {});

// The conversion of args as run() does it, in a child process that has
// become an unprivileged user (nobody) when the tests run as root, so that
// file permissions hold; as the user itself otherwise.  The child converts
// in the test's own code instead of starting the built program, which may
// lie in a folder (a private clone) that user cannot enter.  When no such
// user can be had, or it cannot enter folder, skipped says why and the
// result is empty.
struct UnprivilegedRun {
  RunResult result;
  std::string skipped;
};
UnprivilegedRun run_unprivileged(const std::vector<std::string>& args, const std::string& folder);

// A pseudo-terminal standing in for a serial device or a user's terminal.
// The test holds its device side open from the start, so that the master
// side cannot report an end before the program has even opened the device.
class PseudoTerminal {
 public:
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  const std::string& device() const { return device_; }
  int master() const { return master_; }
  // The test's own hold on the device side, for the terminal's settings.
  int device_fd() const { return device_fd_; }
  // Ends the test's hold: once every program has closed the device too,
  // the master reports the end.
  void release_device();
  // Takes the device away from a program writing to it.
  void close_master();
  // Everything the device side sends until every holder has closed it.
  std::string read_to_end();

 private:
  int master_ = -1;
  int device_fd_ = -1;
  std::string device_;
};

struct Child {
  pid_t pid = -1;
  int err_fd = -1;  // the read end of its standard error, unless on a terminal
};

struct ChildSetup {
  std::string cwd = {};                    // the folder it starts in, if not this one
  int input = -1;                          // its standard input, if not this one
  int output = -1;                         // its standard output, if not this one
  PseudoTerminal* err_terminal = nullptr;  // its standard error, if not a pipe
  // Terminals whose device side the child holds until it ends (and the
  // test no longer holds), so that each master reports the end exactly
  // when the program has ended, whenever it opens and closes the device.
  std::vector<PseudoTerminal*> holds = {};
};

// The built program started as a child process with these arguments after
// the program name.
Child spawn_program(const std::vector<std::string>& args, const ChildSetup& setup = {});

// Reads every source until each reports its end: end of file on a pipe, an
// I/O error or hang-up on a pseudo-terminal's master once every copy of its
// device side is closed.  Waits as long as that takes; the test's timeout
// ends a hang.
struct Source {
  int fd;
  std::string* into;
};
void read_until_end(std::initializer_list<Source> sources);
std::string read_until_end(int fd);

// The child's exit status, or 128 plus the signal that ended it.
int wait_for_exit(pid_t pid);

// Waits until the child sleeps in the system.  A program whose device has
// stopped taking bytes then waits for room; where it sleeps for another
// reason the test takes another path through the program, with the same
// outcome.
void wait_until_sleeping(pid_t pid);

// The banner every run starts with.
inline constexpr std::string_view BANNER = "Kestro Plotter(Roland DXY-GL) Driver ver.2.\n";

// The usage text, after the banner, when an argument is missing.
inline constexpr std::string_view USAGE =
    "Usage | KMF2PL input output [options]\n"
    "       options -Cnnnnnnnn : pen holder [-C12345678]\n"
    "               -W         : pen width(mm) [-W0.3]\n"
    "               -NF        : do Not Fill in color\n"
    "               -FW        : Fill in White\n"
    "               -Xnnnn     : X offset (0.1mm unit)\n"
    "               -Ynnnn     : Y offset (0.1mm unit)\n";

}  // namespace kmf2pl::test
