// kmf_floor: the least work any converter of a KMF input must do, as the
// yardstick for kmf2pl.
//
//   kmf_floor INPUT OUTPUT OUTPUT_BYTES [WRITE_SIZE [READ_SIZE]]
//
// Reads INPUT in large reads, cuts it into lines as a text read does (every
// CR dropped, a Ctrl-Z ends the input, at most 254 characters per line, the
// line feed included) and each record line into its comma-ended fields,
// counting the fields and summing their lengths so that every byte is
// looked at.  It converts nothing.  It writes exactly OUTPUT_BYTES bytes to
// OUTPUT (a file, created or truncated) in large writes, spread over the run
// in proportion to the input read, as a converter would.  WRITE_SIZE and
// READ_SIZE (bytes, default 1 MiB each) size the writes and reads, to see
// what a converter's buffer sizes cost.  A summary of what it counted goes
// to standard output.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

constexpr size_t MAX_BLOCK = 1u << 20;
constexpr unsigned LINE_CHARS = 254;
constexpr unsigned char CTRL_Z = 0x1A;
constexpr std::string_view COMMAND_LETTERS = "IEXLTCDBVAOMNPFSK%";

struct Counts {
  uint64_t lines = 0;
  uint64_t records = 0;
  uint64_t fields = 0;
  uint64_t field_chars = 0;
};

// The line and field state carried from one read to the next.
struct Splitter {
  bool is_letter[256] = {};
  unsigned line_chars = 0;  // characters of the current line so far
  bool record = false;      // the line begins with a command letter
  uint64_t field_chars = 0;  // characters of the current field so far
  Counts counts;

  Splitter() {
    for (char c : COMMAND_LETTERS) is_letter[static_cast<unsigned char>(c)] = true;
  }

  void end_line() {
    ++counts.lines;
    counts.records += record;
    line_chars = 0;
    field_chars = 0;
    record = false;
  }

  // Returns false when a Ctrl-Z ended the input.
  bool feed(const unsigned char* p, size_t n) {
    for (const unsigned char* end = p + n; p != end; ++p) {
      const unsigned char c = *p;
      if (c == '\r') continue;
      if (c == CTRL_Z) return false;
      const unsigned position = line_chars++;
      if (position == 0) {
        record = is_letter[c];
      } else if (position >= 2 && record) {
        // Fields begin at the third character; each ends with a comma.
        if (c == ',') {
          ++counts.fields;
          counts.field_chars += field_chars;
          field_chars = 0;
        } else {
          ++field_chars;
        }
      }
      if (c == '\n' || line_chars == LINE_CHARS) end_line();
    }
    return true;
  }

  void finish() {
    if (line_chars != 0) end_line();
  }
};

class Output {
 public:
  Output(int fd, uint64_t total, size_t block) : fd_(fd), total_(total), block_size_(block) {
    // Plausible plotter text; its content does not matter.
    static constexpr std::string_view PATTERN = "D1234,5678,1244,5678,1244,6678\r\n";
    for (size_t i = 0; i < MAX_BLOCK; ++i) block_[i] = PATTERN[i % PATTERN.size()];
  }

  // Writes whole blocks until `upto` bytes (at most the total) are out.
  bool write_until(uint64_t upto, bool final) {
    if (upto > total_) upto = total_;
    while (written_ < upto) {
      const uint64_t left = upto - written_;
      if (left < block_size_ && !final) break;
      const size_t size = left < block_size_ ? static_cast<size_t>(left) : block_size_;
      const ssize_t n = ::write(fd_, block_, size);
      if (n < 0) {
        if (errno == EINTR) continue;
        std::perror("kmf_floor: write");
        return false;
      }
      written_ += static_cast<uint64_t>(n);
    }
    return true;
  }

  uint64_t written() const { return written_; }

 private:
  int fd_;
  uint64_t total_;
  size_t block_size_;
  uint64_t written_ = 0;
  char block_[MAX_BLOCK];
};

int usage() {
  std::fputs("usage: kmf_floor INPUT OUTPUT OUTPUT_BYTES [WRITE_SIZE [READ_SIZE]]\n"
             "  block sizes in bytes, 1 to 1048576 (default 1048576)\n",
             stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 6) return usage();
  char* end = nullptr;
  const unsigned long long output_bytes = std::strtoull(argv[3], &end, 10);
  if (end == argv[3] || *end != '\0') return usage();
  size_t block[2] = {MAX_BLOCK, MAX_BLOCK};  // write, read
  for (int i = 4; i < argc; ++i) {
    const unsigned long long v = std::strtoull(argv[i], &end, 10);
    if (end == argv[i] || *end != '\0' || v == 0 || v > MAX_BLOCK) return usage();
    block[i - 4] = static_cast<size_t>(v);
  }
  const size_t read_size = block[1];

  const int in = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    std::fprintf(stderr, "kmf_floor: cannot open %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  struct stat st;
  const uint64_t input_size =
      ::fstat(in, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
  const int out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) {
    std::fprintf(stderr, "kmf_floor: cannot create %s: %s\n", argv[2], std::strerror(errno));
    return 1;
  }

  // Static: large buffers, and the peak memory stays small and fixed.
  static unsigned char buffer[MAX_BLOCK];
  static Splitter splitter;
  static Output output(out, output_bytes, block[0]);

  uint64_t consumed = 0;
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(in, buffer, read_size);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::perror("kmf_floor: read");
      ok = false;
      break;
    }
    if (n == 0) break;
    const bool more = splitter.feed(buffer, static_cast<size_t>(n));
    consumed += static_cast<uint64_t>(n);
    if (!more) break;
    if (input_size != 0) {
      // The share of the output that belongs to the input read so far.
      const uint64_t due = static_cast<uint64_t>(static_cast<double>(output_bytes) *
                                                 static_cast<double>(consumed) /
                                                 static_cast<double>(input_size));
      if (!output.write_until(due, false)) {
        ok = false;
        break;
      }
    }
  }
  splitter.finish();
  if (ok) ok = output.write_until(output_bytes, true);
  if (::close(out) != 0) ok = false;
  ::close(in);

  const Counts& c = splitter.counts;
  std::printf("lines=%llu records=%llu fields=%llu field_chars=%llu input=%llu output=%llu\n",
              static_cast<unsigned long long>(c.lines), static_cast<unsigned long long>(c.records),
              static_cast<unsigned long long>(c.fields),
              static_cast<unsigned long long>(c.field_chars),
              static_cast<unsigned long long>(consumed),
              static_cast<unsigned long long>(output.written()));
  return ok ? 0 : 1;
}
