/*
 * Runs dxyview inside the test process and picks its SVG output apart by plain text search, with
 * no XML parser. Tests pass the output of run, or a file loaded by read_file, to path_data and
 * attribute. No state is kept between calls.
 */
#include "run_support.h"

#include <cstdlib>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "run.h"

namespace dxyview::test {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

RunResult run(std::vector<std::string> args, const std::string& input, const RunEnvironment& environment) {
  // Inserted before the pointers are collected, because growing or shifting args afterwards would
  // leave them dangling.
  args.insert(args.begin(), "dxyview");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  // The closing null is not counted in argc, which comes from args.size().
  argv.push_back(nullptr);
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  RunResult result;
  result.status = run_dxyview(static_cast<int>(args.size()), argv.data(), in, out, err, environment);
  result.out = out.str();
  result.err = err.str();
  return result;
}

std::vector<std::string> path_data(const std::string& svg) {
  std::vector<std::string> paths;
  size_t at = 0;
  while ((at = svg.find("<path ", at)) != std::string::npos) {
    const size_t d = svg.find(" d=\"", at);
    const size_t end = svg.find('"', d + 4);
    paths.push_back(svg.substr(d + 4, end - d - 4));
    at = end;
  }
  return paths;
}

std::string attribute(const std::string& svg, std::string_view element, std::string_view name) {
  const size_t at = svg.find(std::string("<").append(element).append(" "));
  if (at == std::string::npos) return {};
  const size_t close = svg.find('>', at);
  // The leading space makes the whole name match: "width" does not find "stroke-width".
  const std::string key = std::string(" ").append(name).append("=\"");
  const size_t attr = svg.find(key, at);
  // An attribute found past the tag's end belongs to a later element, so it counts as absent.
  if (attr == std::string::npos || attr > close) return {};
  const size_t begin = attr + key.size();
  return svg.substr(begin, svg.find('"', begin) - begin);
}

}  // namespace dxyview::test
