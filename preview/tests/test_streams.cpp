/*
 * Gives the tests scratch folders, input text, in-process program runs and SVG lookups. Code under
 * test is driven at two levels: the whole program over string streams, or parsed command lines
 * handed straight to a plotter. The SVG helpers search for exact spellings instead of parsing XML,
 * so they need double-quoted attributes with a space before the name.
 */
#include "test_streams.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "command.h"
#include "run.h"

namespace dxyview::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "dxyview-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in pattern itself, so path_ is taken only
  // afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

std::string crlf_lines(std::initializer_list<std::string_view> lines) {
  std::string out;
  for (std::string_view line : lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

TrickleBuffer::TrickleBuffer(std::string text, size_t bytes_per_read)
    : text_(std::move(text)), bytes_per_read_(bytes_per_read) {}

std::streamsize TrickleBuffer::xsgetn(char* s, std::streamsize n) {
  // Zero once the text is used up, which a bulk reader takes as the end.
  const size_t count = std::min({static_cast<size_t>(n), bytes_per_read_, text_.size() - pos_});
  text_.copy(s, count, pos_);
  pos_ += count;
  return static_cast<std::streamsize>(count);
}

// Only bulk reads (sgetn) get the text; a reader going character by character sees an empty
// stream.
std::streambuf::int_type TrickleBuffer::underflow() { return traits_type::eof(); }

RunResult run(std::vector<std::string> args, const std::string& input) {
  args.insert(args.begin(), "dxyview");
  std::vector<const char*> argv;
  // These pointers point into args, which must not change from here until run_dxyview returns.
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  RunResult result;
  result.status = run_dxyview(static_cast<int>(args.size()), argv.data(), in, out, err);
  result.out = out.str();
  result.err = err.str();
  return result;
}

void plot_lines(Plotter& plotter, std::initializer_list<std::string_view> lines) {
  Command command;
  std::string error;
  int64_t number = 0;
  for (std::string_view line : lines) {
    ++number;
    // A failed ASSERT returns from this function only; the calling test goes on.
    ASSERT_TRUE(parse_command(line, command, error)) << line << ": " << error;
    plotter.execute(command, number);
  }
}

std::vector<std::string> path_data(const std::string& svg) {
  std::vector<std::string> paths;
  size_t at = 0;
  while ((at = svg.find("<path ", at)) != std::string::npos) {
    const size_t d = svg.find(" d=\"", at);
    const size_t end = svg.find('"', d + 4);
    // For <path d="M0 0"/> d is 5 and end is 13, so 4 characters from 9 are taken.
    paths.push_back(svg.substr(d + 4, end - d - 4));
    at = end;
  }
  return paths;
}

std::string attribute(const std::string& svg, std::string_view element, std::string_view name) {
  const size_t at = svg.find(std::string("<").append(element).append(" "));
  if (at == std::string::npos) return {};
  const size_t close = svg.find('>', at);
  // The leading space keeps width from matching inside stroke-width.
  const std::string key = std::string(" ").append(name).append("=\"");
  const size_t attr = svg.find(key, at);
  if (attr == std::string::npos || attr > close) return {};
  const size_t begin = attr + key.size();
  return svg.substr(begin, svg.find('"', begin) - begin);
}

}  // namespace dxyview::test
