#include "test_support.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "conversion/conversion.h"
#include "lines/line_reader.h"
#include "program/options.h"
#include "program/run.h"

namespace kmf2pl::test {

std::string plot(std::string_view records, std::initializer_list<std::string_view> options) {
  auto cx = std::make_unique<Conversion>();
  for (std::string_view option : options) apply_option(cx->settings, option);
  std::string stream;
  cx->out.open_capture(stream);
  auto in = std::make_unique<LineReader>(records);
  char* echo = nullptr;
  size_t echo_size = 0;
  std::FILE* err = open_memstream(&echo, &echo_size);
  int32_t line_number = 2;
  convert_lines(*cx, *in, err, line_number);
  std::fclose(err);
  free(echo);
  cx->out.close_output();
  return stream;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kmf2pl-test-XXXXXX").string();
  char* made = mkdtemp(pattern.data());
  if (made == nullptr) std::abort();
  path_ = made;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Restore write permission on anything a test made read-only.
  for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ec)) {
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(std::string_view name, std::string_view bytes) const {
  std::string p = file(name);
  std::ofstream(p, std::ios::binary) << bytes;
  return p;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool file_exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

RunResult run(const std::vector<std::string>& args, const DevicePaths& devices, bool advice) {
  std::vector<const char*> argv{"kmf2pl"};
  for (const auto& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  char* text = nullptr;
  size_t size = 0;
  std::FILE* err = open_memstream(&text, &size);
  RunEnvironment env;
  env.err = err;
  env.devices = devices;
  env.advice_allowed = advice;
  RunResult result;
  result.status = run_conversion(static_cast<int>(argv.size() - 1), argv.data(), env);
  std::fclose(err);
  result.err.assign(text, size);
  free(text);
  return result;
}

namespace {

RunResult run_child(const std::vector<std::string>& args, const std::string& cwd, bool unprivileged) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) std::abort();
  pid_t pid = ::fork();
  if (pid == 0) {
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(127);
    constexpr uid_t NOBODY = 65534;
    if (unprivileged && ::geteuid() == 0 && (::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0)) ::_exit(126);
    ::dup2(pipe_fds[1], 2);
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    std::vector<char*> argv{const_cast<char*>(KMF2PL_BINARY)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(KMF2PL_BINARY, argv.data());
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  RunResult result;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) result.err.append(buffer, static_cast<size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace

RunResult run_program(const std::vector<std::string>& args, const std::string& cwd) {
  return run_child(args, cwd, false);
}

RunResult run_program_unprivileged(const std::vector<std::string>& args) { return run_child(args, {}, true); }

}  // namespace kmf2pl::test
