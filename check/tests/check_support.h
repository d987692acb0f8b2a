// Runs a check on a small KMF input in this process and returns what it
// reported, with the input's path written as "in.kmf".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kmf2pl::check::test {

struct CheckOutput {
  int status = -1;
  std::string findings;  // every line before the summary
  std::string summary;   // the last line, empty with quiet
  std::string err;
};

// Checks a file that holds contents whole.
CheckOutput check_contents(std::string_view contents, const std::vector<std::string>& arguments = {},
                           bool quiet = false);

// Checks the header, a second line and these record lines.
CheckOutput check_records(std::string_view records, const std::vector<std::string>& arguments = {});

// Checks the file at path, named as it is.
CheckOutput check_path(const std::string& path, const std::vector<std::string>& arguments = {}, bool quiet = false);

// "in.kmf:LINE: warning: TEXT\n" and "kmf2pl: warning: TEXT\n".
std::string at(int line, std::string_view text);
std::string general(std::string_view text);

}  // namespace kmf2pl::check::test
