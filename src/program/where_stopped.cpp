/*
 * Builds the text that tells the user how a send ended early and which command continues it,
 * quoting each word of that command so that a shell reads it back unchanged.
 */
#include "program/where_stopped.h"

namespace kmf2pl {
namespace {

bool needs_no_quotes(char c) {
  // Any other character, such as a space, $ or a byte above 127, makes the whole argument quoted.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("%+,-./:=@_").find(c) != std::string_view::npos;
}

}  // namespace

std::string shell_quoted(std::string_view argument) {
  // An empty argument counts as not plain and becomes '', since unquoted it would vanish from the
  // command.
  bool plain = !argument.empty();
  for (char c : argument) plain = plain && needs_no_quotes(c);
  if (plain) return std::string(argument);
  std::string quoted = "'";
  for (char c : argument) {
    // A quote ends the quoted text, stands escaped, and the text goes on.
    if (c == '\'') {
      // So it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string resume_past_end(int64_t resume_after, int64_t lines) {
  return "kmf2pl: --resume=" + std::to_string(resume_after) + ": the stream has only " + std::to_string(lines) +
         " command lines\n";
}

std::string where_stopped(const StopPoint& point, std::string_view program, std::string_view input,
                          std::span<const char* const> carried) {
  std::string text = "kmf2pl: " + std::to_string(point.lines_sent) +
                     (point.lines_sent == 1 ? " command line sent" : " command lines sent");
  // The input name stands unquoted here: this part is prose, not command.
  if (point.input_line) text += ", up to line " + std::to_string(*point.input_line) + " of " + std::string(input);
  text += "; to go on: " + shell_quoted(program);
  for (const char* argument : carried) text += " " + shell_quoted(argument);
  text += " --resume=" + std::to_string(point.lines_sent) + "\n";
  return text;
}

}  // namespace kmf2pl
