// Shared helpers: convert a few KMF records in memory, or run the whole
// program on a file, and look at the exact bytes.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "driver/output.h"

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
};

// run_conversion in this process, with these arguments after the program
// name, standard error captured.
RunResult run(const std::vector<std::string>& args, const DevicePaths& devices = {});

// The built program as a child process, in folder cwd when one is given;
// its standard error captured.
RunResult run_program(const std::vector<std::string>& args, const std::string& cwd = {});

// The same as an unprivileged user (nobody), so that file permissions hold
// also when the tests run as root.
RunResult run_program_unprivileged(const std::vector<std::string>& args);

// The banner every run starts with.
inline constexpr std::string_view BANNER = "Kestro Plotter(Roland DXY-GL) Driver ver.2.\n";

}  // namespace kmf2pl::test
