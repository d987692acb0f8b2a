// Fuzz target: the whole conversion run from arbitrary bytes.  The input is
// an option block (options separated by line feeds), a NUL byte, then the
// KMF file; without a NUL byte it is all KMF file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "program/run.h"

namespace {

constexpr size_t MAX_OPTIONS = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  const char* nul = static_cast<const char*>(std::memchr(bytes, '\0', size));
  std::vector<std::string> options;
  const char* kmf = bytes;
  size_t kmf_size = size;
  if (nul != nullptr) {
    std::string block(bytes, static_cast<size_t>(nul - bytes));
    size_t start = 0;
    while (start <= block.size() && options.size() < MAX_OPTIONS) {
      size_t end = block.find('\n', start);
      if (end == std::string::npos) end = block.size();
      options.push_back(block.substr(start, end - start));
      start = end + 1;
    }
    kmf = nul + 1;
    kmf_size = size - static_cast<size_t>(kmf - bytes);
  }

  int fd = memfd_create("kmf", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (kmf_size != 0 && write(fd, kmf, kmf_size) != static_cast<ssize_t>(kmf_size)) {
    close(fd);
    return 0;
  }
  std::string input = "/proc/self/fd/" + std::to_string(fd);
  std::vector<const char*> argv{"kmf2pl", input.c_str(), "NUL"};
  for (const std::string& o : options) argv.push_back(o.c_str());

  std::FILE* err = std::fopen("/dev/null", "w");
  kmf2pl::RunEnvironment env;
  env.err = err;
  env.devices.prn = "/nonexistent/lp";  // never let a fuzz input reach a real device
  env.devices.aux = "/nonexistent/tty";
  kmf2pl::run_conversion(static_cast<int>(argv.size()), argv.data(), env);
  std::fclose(err);
  close(fd);
  return 0;
}
