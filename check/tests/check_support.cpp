/*
 * Runs the check in this process with memory streams for its output and error, then takes the last
 * output line off as the summary. The entry points build on each other: records get the file head
 * and become contents, contents become a temporary file, and the file is checked by its path. The
 * temporary path is replaced afterwards, so expected texts can be constants.
 */
#include "check_support.h"

#include <stdlib.h>

#include <cstdio>

#include "check/check_run.h"
#include "test_support.h"

namespace kmf2pl::check::test {
namespace {

// text and size are references because fclose still updates them; values passed before the close
// could be stale.
std::string captured(std::FILE* f, char*& text, size_t& size) {
  std::fclose(f);
  std::string s(text, size);
  free(text);
  return s;
}

void replace_all(std::string& s, std::string_view from, std::string_view to) {
  // The search goes on behind the inserted text, so a replacement that contains the searched text
  // is not replaced again.
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
}

}  // namespace

CheckOutput check_path(const std::string& path, const std::vector<std::string>& arguments, bool quiet) {
  std::vector<const char*> args{path.c_str()};
  for (const std::string& a : arguments) args.push_back(a.c_str());
  char* out_text = nullptr;
  size_t out_size = 0;
  char* err_text = nullptr;
  size_t err_size = 0;
  CheckEnvironment env;
  env.out = open_memstream(&out_text, &out_size);
  env.err = open_memstream(&err_text, &err_size);
  env.quiet = quiet;
  CheckOutput result;
  result.status = run_check(args, env);
  result.findings = captured(env.out, out_text, out_size);
  result.err = captured(env.err, err_text, err_size);
  if (!quiet && !result.findings.empty()) {
    // The start at size - 2 skips the final line feed: in "a\nb\n" it finds index 1, and the
    // summary is "b\n". With no earlier line feed the whole text is the summary.
    const size_t last = result.findings.rfind('\n', result.findings.size() - 2);
    const size_t start = last == std::string::npos ? 0 : last + 1;
    result.summary = result.findings.substr(start);
    result.findings.erase(start);
  }
  return result;
}

CheckOutput check_contents(std::string_view contents, const std::vector<std::string>& arguments, bool quiet) {
  // The directory has to outlive the check, which opens the file by its path.
  kmf2pl::test::TempDir dir;
  const std::string path = dir.write("in.kmf", contents);
  CheckOutput result = check_path(path, arguments, quiet);
  replace_all(result.findings, path, "in.kmf");
  replace_all(result.summary, path, "in.kmf");
  replace_all(result.err, path, "in.kmf");
  return result;
}

CheckOutput check_records(std::string_view records, const std::vector<std::string>& arguments) {
  return check_contents(std::string(kmf2pl::test::KMF_HEAD) + std::string(records), arguments);
}

std::string at(int line, std::string_view text) {
  return "in.kmf:" + std::to_string(line) + ": warning: " + std::string(text) + "\n";
}

std::string general(std::string_view text) { return "kmf2pl: warning: " + std::string(text) + "\n"; }

}  // namespace kmf2pl::check::test
