#include "kmf_advice.h"

#include <filesystem>
#include <string_view>

namespace dxyview {
namespace {

namespace fs = std::filesystem;

// The name as one word of a shell command: as it is when every byte is one
// that no shell gives a meaning of its own, else in single quotes.
std::string shell_word(const std::string& name) {
  constexpr std::string_view PLAIN = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-+.,/:@%=";
  if (!name.empty() && name.find_first_not_of(PLAIN) == std::string::npos && name[0] != '-') return name;
  std::string quoted = "'";
  for (const char c : name) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The input's name with another extension; never the input's own name.
std::string beside(const std::string& input, const char* extension) {
  fs::path name = fs::path(input).replace_extension(extension);
  if (name == fs::path(input)) name.replace_filename(name.stem().string() + "-plot" + extension);
  return name.string();
}

}  // namespace

std::string kmf_advice(const std::string& input, const std::optional<std::string>& output) {
  const bool from_stdin = input == "-";
  const std::string kmf = from_stdin ? "FILE.kmf" : shell_word(input);
  const std::string plt = from_stdin ? "FILE.plt" : shell_word(beside(input, ".plt"));
  const std::string picture = output && *output != "-" ? shell_word(*output)
                              : from_stdin             ? "FILE.svg"
                                                       : shell_word(beside(input, ".svg"));
  return (from_stdin ? std::string("standard input") : input) +
         " is a KMF metafile, not a DXY-GL stream; convert it first: kmf2pl " + kmf + " " + plt +
         " && dxyview " + plt + " " + picture;
}

}  // namespace dxyview
