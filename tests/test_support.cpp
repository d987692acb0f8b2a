/*
 * Runs the converter for tests, either by calling it in this process or by starting the built
 * program as a child, and hands back what came out as plain strings and an exit status. In-process
 * runs catch error text in a memory stream. Runs in a child go through pipes or a pseudo-terminal,
 * and there the order matters: the parent first closes its own copies of the writing ends, then
 * reads to the end, and only then waits for the exit status. Otherwise the reading would not end,
 * or a child with much to say would block on a full pipe.
 */
#include "test_support.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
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
  // The records come without the two header lines of a KMF file, so the count starts as if those
  // had been read.
  int32_t line_number = 2;
  convert_lines(*cx, *in, err, line_number);
  std::fclose(err);
  free(echo);
  cx->out.close_output();
  return stream;
}

TempDir::TempDir() {
  // mkdtemp fills in the X's in place and returns a pointer into this string, so it must be
  // writable and outlive that pointer.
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
  // The temporary stream is destroyed at the end of the statement, so the bytes are on file before
  // the path is returned.
  std::ofstream(p, std::ios::binary) << bytes;
  return p;
}

// A file that cannot be opened reads as an empty string, just like an empty one;
// wait_until_sleeping relies on this for a process that is gone.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// lstat looks at the name itself, so a symbolic link whose target is missing still counts as
// existing.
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
  // text and size are only settled once the stream is closed, so this comes before they are used.
  std::fclose(err);
  result.err.assign(text, size);
  free(text);
  return result;
}

RunResult run_program(const std::vector<std::string>& args, const std::string& cwd) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) std::abort();
  Child child = spawn_program(args, {.cwd = cwd, .output = out[1]});
  ::close(out[1]);
  RunResult result;
  // Both pipes are drained together: reading one to its end first could leave the child blocked on
  // the other.
  read_until_end({{child.err_fd, &result.err}, {out[0], &result.out}});
  ::close(child.err_fd);
  ::close(out[0]);
  result.status = wait_for_exit(child.pid);
  return result;
}

namespace {

// What a child that cannot become the unprivileged user exits with, the
// reason on its standard error; no conversion ends so.
constexpr int CANNOT_DROP_PRIVILEGES = 77;

[[noreturn]] void give_up_as(int fd, const std::string& why) {
  [[maybe_unused]] const ssize_t written = ::write(fd, why.data(), why.size());
  ::_exit(CANNOT_DROP_PRIVILEGES);
}

}  // namespace

// The conversion runs in a forked copy of this process, without an exec; its error text comes back
// through the pipe and its status as the exit code.
UnprivilegedRun run_unprivileged(const std::vector<std::string>& args, const std::string& folder) {
  const bool as_root = ::geteuid() == 0;
  uid_t uid = 65534;
  gid_t gid = 65534;
  if (const passwd* nobody = ::getpwnam("nobody")) {
    uid = nobody->pw_uid;
    gid = nobody->pw_gid;
  }
  int fds[2];
  if (::pipe(fds) != 0) std::abort();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    if (as_root) {
      // The user goes last: once root is given up, the process may no longer change its groups.
      if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) {
        give_up_as(fds[1], cat("cannot become user nobody (", uid, "): ", std::strerror(errno)));
      }
      if (::access(folder.c_str(), X_OK) != 0) give_up_as(fds[1], cat("user nobody cannot enter ", folder));
    }
    const RunResult r = run(args);
    if (::write(fds[1], r.err.data(), r.err.size()) != static_cast<ssize_t>(r.err.size())) ::_exit(126);
    ::_exit(r.status);
  }
  ::close(fds[1]);
  UnprivilegedRun outcome;
  outcome.result.err = read_until_end(fds[0]);
  ::close(fds[0]);
  outcome.result.status = wait_for_exit(pid);
  // The reason arrived as error text; it moves to skipped and the result is cleared, so it cannot
  // pass for a conversion's outcome.
  if (outcome.result.status == CANNOT_DROP_PRIVILEGES) {
    outcome.skipped = outcome.result.err;
    outcome.result = {};
  }
  return outcome;
}

PseudoTerminal::PseudoTerminal() {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) std::abort();
  device_ = ::ptsname(master_);
  // Also the device's settings live as long as it is held open.
  device_fd_ = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (device_fd_ < 0) std::abort();
}

PseudoTerminal::~PseudoTerminal() {
  release_device();
  close_master();
}

// The descriptor becomes -1, so a second call, such as the destructor's after read_to_end, closes
// nothing.
void PseudoTerminal::release_device() {
  if (device_fd_ >= 0) ::close(device_fd_);
  device_fd_ = -1;
}

void PseudoTerminal::close_master() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

// Our own hold on the device goes first; with it open the master would never report an end, even
// after the child has gone.
std::string PseudoTerminal::read_to_end() {
  release_device();
  return read_until_end(master_);
}

// With err_terminal set no pipe is made and err_fd is -1: the error text is then read from that
// terminal's master. A child that cannot change folder or start the program exits with 127.
Child spawn_program(const std::vector<std::string>& args, const ChildSetup& setup) {
  int fds[2] = {-1, -1};
  if (setup.err_terminal == nullptr && ::pipe2(fds, O_CLOEXEC) != 0) std::abort();
  Child child;
  child.pid = ::fork();
  if (child.pid < 0) std::abort();
  if (child.pid == 0) {
    if (!setup.cwd.empty() && ::chdir(setup.cwd.c_str()) != 0) ::_exit(127);
    if (setup.input >= 0) ::dup2(setup.input, 0);
    if (setup.output >= 0) ::dup2(setup.output, 1);
    ::dup2(setup.err_terminal != nullptr ? setup.err_terminal->device_fd() : fds[1], 2);
    // Held across the program's start: the close-on-exec flag cleared.
    for (const PseudoTerminal* terminal : setup.holds) ::fcntl(terminal->device_fd(), F_SETFD, 0);
    std::vector<char*> argv{const_cast<char*>(KMF2PL_BINARY)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(KMF2PL_BINARY, argv.data());
    ::_exit(127);
  }
  // After the fork the child has its own copies; dropping ours makes the terminal hang up when the
  // child's side closes.
  if (setup.err_terminal != nullptr) setup.err_terminal->release_device();
  for (PseudoTerminal* terminal : setup.holds) terminal->release_device();
  if (fds[1] >= 0) ::close(fds[1]);
  child.err_fd = fds[0];
  return child;
}

void read_until_end(std::initializer_list<Source> sources) {
  std::vector<pollfd> fds;
  for (const Source& source : sources) fds.push_back({source.fd, POLLIN, 0});
  size_t open = fds.size();
  char buffer[4096];
  while (open > 0) {
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      std::abort();
    }
    for (size_t i = 0; i < fds.size(); ++i) {
      // poll skips negative descriptors, so a finished source keeps its place and index i still
      // pairs fds with sources. Any event leads to a read, since a closed pipe may report a
      // hang-up without POLLIN.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sources.begin()[i].into->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // End of file, or EIO from a master whose device side is closed.
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

std::string read_until_end(int fd) {
  std::string out;
  read_until_end({{fd, &out}});
  return out;
}

// A child ended by a signal gives 128 plus its number, as in a shell: SIGKILL, 9, gives 137.
int wait_for_exit(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) std::abort();
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void wait_until_sleeping(pid_t pid) {
  const std::string path = cat("/proc/", pid, "/stat");
  for (;;) {
    const std::string stat = read_file(path);
    // The state follows the command name in brackets, which may hold any
    // character.
    const size_t name_end = stat.rfind(')');
    // For "42 (a) b) S 1" the last bracket is the one after b, and the state S stands two
    // characters on.
    if (name_end == std::string::npos || name_end + 2 >= stat.size()) return;  // no such process
    const char state = stat[name_end + 2];
    // Z and X are a process that has ended: it will never sleep, so the wait is over as well.
    if (state == 'S' || state == 'Z' || state == 'X') return;
    ::poll(nullptr, 0, 1);  // a look a millisecond
  }
}

}  // namespace kmf2pl::test
