// How the host paces a plotter on a serial line, so that it never sends
// more than the plotter's input buffer holds:
//
//   hardware  the plotter drops CTS when its buffer is full (RTS/CTS on);
//   xon       it sends DC3 when nearly full and DC1 when it has room again,
//             and the terminal driver pauses the output in between;
//   query     before each block the host asks for the free buffer space with
//             the device-control instruction ESC . B, and sends no more than
//             the plotter's answer (a decimal number and its output
//             terminator, CR) names;
//   none      the line as stty left it.
//
// The first three change the line's settings for the run only; the output
// channel restores them at the end.
#pragma once

#include <termios.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kmf2pl {

enum class Handshake : uint8_t { none, hardware, xon, query };

// "hardware", "xon", "query", "none"; nothing for any other name.
std::optional<Handshake> handshake_named(std::string_view name);
std::string_view handshake_name(Handshake mode);

struct HandshakeSettings {
  Handshake mode = Handshake::none;
  // query: the largest block sent between two questions, in bytes.
  size_t block = 1024;
  // query: how long the plotter has to name some room, in milliseconds.
  int32_t answer_timeout_ms = 5000;
};

// --block and --handshake-timeout values: false for one that will not do.
inline constexpr size_t MIN_BLOCK = 16;
inline constexpr size_t MAX_BLOCK = 1024 * 1024;
inline constexpr int32_t MIN_ANSWER_TIMEOUT_MS = 100;
inline constexpr int32_t MAX_ANSWER_TIMEOUT_MS = 3600 * 1000;
bool parse_block_size(std::string_view text, size_t& bytes);
// Seconds with up to three decimals: "5", "0.5", "2.25".
bool parse_seconds(std::string_view text, int32_t& milliseconds);
// "5 s", "0.5 s", "2.25 s".
std::string seconds_text(int32_t milliseconds);

// The line's settings for a run in mode, from those stty left.  Every mode
// sends the bytes unchanged (no output post-processing).  The query mode
// also reads the answers raw: no echo, which would send them back into the
// plotter, no line editing or signals, no translation, and no flow control
// characters of the host's own.
termios line_settings_for(const termios& saved, Handshake mode);
// Whether a device kept what mode needs of the settings asked for (a driver
// may silently refuse RTS/CTS).
bool keeps_handshake(const termios& set, Handshake mode);

// Finds the plotter's answer in the bytes it sends, one byte at a time.
// The plotter's output is cut into lines at CR or LF (its output terminator
// is CR; an LF after it makes an empty line, which is skipped).  On the way,
// bytes that are no text are dropped: DC1 and DC3 (flow control), NUL and
// the other control characters, and bytes of 0x80 and above (line noise).
// An ESC drops the line begun and the instruction it begins (ESC and a
// letter, or ESC . and a letter): an echoed ESC . B leaves no trace.  A
// line whose first character (spaces aside) is a digit or a sign is an
// answer: the number when it holds one to nine digits and nothing else
// (spaces around allowed), else an answer that is not a number.  Any other
// line (an echoed command line, which begins with a letter or ^) is
// skipped.
class AnswerReader {
 public:
  enum class Take : uint8_t { more, number, not_a_number };

  Take take(char c);
  // After number: the free space it names.
  int64_t number() const { return number_; }
  // After not_a_number: the answer as read (its first characters).
  const std::string& text() const { return text_; }

 private:
  Take end_of_line();

  enum class State : uint8_t { text, escape, device_control };
  static constexpr size_t MAX_TEXT = 40;
  static constexpr size_t MAX_DIGITS = 9;

  State state_ = State::text;
  std::string line_;  // the printable bytes of the line so far, at most MAX_TEXT
  bool long_line_ = false;
  int64_t number_ = 0;
  std::string text_;
};

// Sends a device's bytes in the query mode: asks before each block, waits
// for the answer, and writes no more than the room it names and the block
// size allow.  A block ends after the last whole line that fits, so that
// lines go whole where the room allows; a line longer than the room goes
// in pieces.  The instructions and answers are no part of the stream.
class QueryPacer {
 public:
  using Clock = std::chrono::steady_clock;

  QueryPacer(int fd, const HandshakeSettings& settings, std::string device);

  // Writes all of data, asking for room as needed; 0, or the errno of the
  // write that failed, EINTR when a second stop request abandoned it, or
  // HANDSHAKE_FAILED when the plotter failed to answer (fault() says how).
  // written gets the count of bytes written.  A first stop request does not
  // end the wait: the line being sent is completed.
  int send(const char* data, size_t size, const volatile std::sig_atomic_t& stop_requests, size_t& written);

  // What went wrong with the answers: a message for standard error naming
  // the handshake and the device, or empty.
  const std::string& fault() const { return fault_; }

  static constexpr int HANDSHAKE_FAILED = EPROTO;
  static constexpr std::string_view QUESTION = "\x1b.B";

 private:
  // Asks until the plotter names some room, and sets room_.
  int ask(const volatile std::sig_atomic_t& stop_requests);
  // Reads until an answer is complete or deadline; 0 when one is.
  int read_answer(Clock::time_point deadline, const volatile std::sig_atomic_t& stop_requests, bool& answered);
  // Waits until the plotter may have made room; 0, or EINTR when abandoned.
  int pause(Clock::time_point deadline, const volatile std::sig_atomic_t& stop_requests);
  int fail(std::string what);
  int fail_reading(int error);
  // How much of [data, data + size) goes in the block now; 0: ask first.
  size_t block_size(const char* data, size_t size) const;

  int fd_;
  HandshakeSettings settings_;
  std::string device_;
  AnswerReader answers_;
  // What the plotter sent, read and not yet looked at.
  std::array<char, 64> unread_{};
  size_t unread_begin_ = 0;
  size_t unread_end_ = 0;
  // Bytes the last answer leaves room for, and whether nothing was sent
  // since it came.
  size_t room_ = 0;
  bool fresh_ = false;
  std::string fault_;
};

}  // namespace kmf2pl
