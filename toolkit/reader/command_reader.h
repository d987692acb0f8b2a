// Reads a stream's command lines as parsed commands, each with its line
// number, and says what is wrong with a line that is none.
#pragma once

#include <cstdint>
#include <streambuf>
#include <string>

#include "reader/command.h"
#include "reader/line_reader.h"

namespace dxygl {

// Strictly, the first faulty line ends the reading; leniently, it is
// skipped (or carried out, when it is a command all the same) and the
// reading goes on.
enum class Reading : uint8_t { strict, lenient };

struct LineFault {
  int64_t line = 0;
  std::string message;  // what is wrong, without the line number
  // The line is a command all the same: a last line without its CR LF.
  bool still_a_command = false;
  // The input is a KMF metafile, no plotter stream at all: the reading
  // stops here however it reads.
  bool kmf_metafile = false;
};

enum class LineResult : uint8_t { command, fault, end };

class CommandReader {
 public:
  explicit CommandReader(std::streambuf& in) : lines_(in) {}

  // Reads the next line.  command: command() holds it; fault: fault() says
  // what is wrong, and command() holds the line's command when the fault
  // says it is still one; end: there are no more lines.
  LineResult next();

  const Command& command() const { return command_; }
  // Of the last line read; 0 before the first.
  int64_t line_number() const { return line_number_; }
  const LineFault& fault() const { return fault_; }

 private:
  LineResult faulty(bool still_a_command, bool kmf_metafile = false);

  LineReader lines_;
  StreamLine line_;
  Command command_;
  LineFault fault_;
  int64_t line_number_ = 0;
};

}  // namespace dxygl
