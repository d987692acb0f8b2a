#include "reader/command_reader.h"

namespace dxygl {

LineResult CommandReader::next() {
  if (!lines_.next(line_)) return LineResult::end;
  line_number_ = line_.number;
  if (line_.too_long) {
    fault_.message = "line longer than " + std::to_string(MAX_LINE_BYTES) + " bytes";
    return faulty(false);
  }
  if (!parse_command(line_.bytes, command_, fault_.message)) return faulty(false);
  if (!line_.terminated) {
    fault_.message = "last line not ended by CR LF";
    return faulty(true);
  }
  return LineResult::command;
}

LineResult CommandReader::faulty(bool still_a_command) {
  fault_.line = line_.number;
  fault_.still_a_command = still_a_command;
  return LineResult::fault;
}

}  // namespace dxygl
