// Helpers of the dxyview tests: the program run in the test's process, a
// folder for its files, and the parts of an SVG document that the tests
// look at.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "run.h"
#include "test_streams.h"

namespace dxyview::test {

using dxygl::test::crlf_lines;
using dxygl::test::TempDir;

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs dxyview with the arguments after the program name and input on its
// standard input; with the machine's Japanese font unless told otherwise.
RunResult run(std::vector<std::string> args, const std::string& input = "", const RunEnvironment& environment = {});

std::string read_file(const std::filesystem::path& path);

// The path data ("d" attributes) of an SVG document, in document order.
std::vector<std::string> path_data(const std::string& svg);

// The value of attribute name in the first element named element.
std::string attribute(const std::string& svg, std::string_view element, std::string_view name);

}  // namespace dxyview::test
