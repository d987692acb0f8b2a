#include "reader/command_reader.h"

namespace dxygl {
namespace {

// The first line of every KMF metafile, which a plotter stream never begins
// with (no command starts with a space).
constexpr std::string_view KMF_HEADER = " Kestro KMF file";

// A cut-off line is shown up to this many of its last bytes.
constexpr size_t SHOWN_TAIL_BYTES = 40;

std::string shown_tail(std::string_view bytes) {
  if (bytes.size() <= SHOWN_TAIL_BYTES) return shown_bytes(bytes);
  return "..." + shown_bytes(bytes.substr(bytes.size() - SHOWN_TAIL_BYTES));
}

}  // namespace

LineResult CommandReader::next() {
  if (!lines_.next(line_)) return LineResult::end;
  line_number_ = line_.number;
  if (line_number_ == 1 && line_.bytes.starts_with(KMF_HEADER)) {
    fault_.message = "a KMF metafile, not a DXY-GL stream";
    return faulty(false, true);
  }
  if (line_.too_long) {
    fault_.message = "line longer than " + std::to_string(MAX_LINE_BYTES) + " bytes";
    return faulty(false);
  }
  // A last line without its CR LF: the stream was cut off, within what
  // would have been a command or after a whole one.
  bool ran_out = false;
  if (!parse_command(line_.bytes, command_, fault_.message, ran_out)) {
    if (!line_.terminated && ran_out) {
      fault_.message = "the stream is cut off after \"" + shown_tail(line_.bytes) + "\"";
    }
    return faulty(false);
  }
  if (!line_.terminated) {
    fault_.message = "the stream is cut off in the middle of a command (no CR LF)";
    return faulty(true);
  }
  return LineResult::command;
}

LineResult CommandReader::faulty(bool still_a_command, bool kmf_metafile) {
  fault_.line = line_.number;
  fault_.still_a_command = still_a_command;
  fault_.kmf_metafile = kmf_metafile;
  return LineResult::fault;
}

}  // namespace dxygl
