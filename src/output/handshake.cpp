#include "output/handshake.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "output/file_writer.h"
#include "numeric/chars.h"

namespace kmf2pl {
namespace {

constexpr char ESC = '\x1b';
constexpr cc_t DC1 = 0x11;
constexpr cc_t DC3 = 0x13;

// How long one wait for the plotter lasts at most before the stop requests
// are looked at again: a request that comes just before a wait begins does
// not wait for the whole timeout.
constexpr int WAIT_SLICE_MS = 100;
// After an answer of no room: the plotter drains its buffer as it draws.
constexpr auto NO_ROOM_PAUSE = std::chrono::milliseconds(50);
// Less room counts as none: a piece may leave out the two bytes of an
// instruction that it would cut (see block_size).
constexpr int64_t MIN_ROOM = 3;

struct NamedMode {
  std::string_view name;
  Handshake mode;
};
constexpr std::array<NamedMode, 4> MODE_NAMES = {{
    {"none", Handshake::none},
    {"hardware", Handshake::hardware},
    {"xon", Handshake::xon},
    {"query", Handshake::query},
}};

// Digits only, no sign, at most max_digits of them.
bool parse_digits(std::string_view text, size_t max_digits, int64_t& value) {
  if (text.empty() || text.size() > max_digits) return false;
  value = 0;
  for (char c : text) {
    if (!is_digit(c)) return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

int poll_timeout(QueryPacer::Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - QueryPacer::Clock::now());
  return static_cast<int>(std::clamp<int64_t>(left.count() + 1, 0, WAIT_SLICE_MS));
}

}  // namespace

std::optional<Handshake> handshake_named(std::string_view name) {
  for (const NamedMode& named : MODE_NAMES) {
    if (named.name == name) return named.mode;
  }
  return std::nullopt;
}

std::string_view handshake_name(Handshake mode) {
  for (const NamedMode& named : MODE_NAMES) {
    if (named.mode == mode) return named.name;
  }
  return "none";
}

bool parse_block_size(std::string_view text, size_t& bytes) {
  int64_t value = 0;
  if (!parse_digits(text, 7, value) || value < static_cast<int64_t>(MIN_BLOCK) ||
      value > static_cast<int64_t>(MAX_BLOCK)) {
    return false;
  }
  bytes = static_cast<size_t>(value);
  return true;
}

bool parse_seconds(std::string_view text, int32_t& milliseconds) {
  const size_t point = text.find('.');
  int64_t whole = 0;
  int64_t fraction = 0;
  if (!parse_digits(text.substr(0, point), 4, whole)) return false;
  if (point != std::string_view::npos) {
    const std::string_view decimals = text.substr(point + 1);
    if (!parse_digits(decimals, 3, fraction)) return false;
    for (size_t k = decimals.size(); k < 3; ++k) fraction *= 10;
  }
  const int64_t ms = whole * 1000 + fraction;
  if (ms < MIN_ANSWER_TIMEOUT_MS || ms > MAX_ANSWER_TIMEOUT_MS) return false;
  milliseconds = static_cast<int32_t>(ms);
  return true;
}

std::string seconds_text(int32_t milliseconds) {
  std::string text = std::to_string(milliseconds / 1000);
  if (int32_t fraction = milliseconds % 1000; fraction != 0) {
    std::string decimals = std::to_string(1000 + fraction).substr(1);
    while (decimals.back() == '0') decimals.pop_back();
    text += "." + decimals;
  }
  return text + " s";
}

termios line_settings_for(const termios& saved, Handshake mode) {
  termios settings = saved;
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  switch (mode) {
    case Handshake::none:
      break;
    case Handshake::hardware:
      settings.c_cflag |= CRTSCTS;
      break;
    case Handshake::xon:
      // Only DC1 resumes: with IXANY any byte the plotter sends would.
      settings.c_iflag |= IXON;
      settings.c_iflag &= ~static_cast<tcflag_t>(IXANY);
      settings.c_cc[VSTART] = DC1;
      settings.c_cc[VSTOP] = DC3;
      break;
    case Handshake::query:
      settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                                                 IXOFF | IXANY);
      settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
      settings.c_cflag |= CREAD;
      settings.c_cc[VMIN] = 1;
      settings.c_cc[VTIME] = 0;
      break;
  }
  return settings;
}

bool keeps_handshake(const termios& set, Handshake mode) {
  switch (mode) {
    case Handshake::none: return true;
    case Handshake::hardware: return (set.c_cflag & CRTSCTS) != 0;
    case Handshake::xon: return (set.c_iflag & IXON) != 0;
    case Handshake::query: return (set.c_lflag & (ICANON | ECHO)) == 0;
  }
  return false;
}

AnswerReader::Take AnswerReader::take(char c) {
  switch (state_) {
    case State::escape:
      state_ = c == '.' ? State::device_control : State::text;
      return Take::more;
    case State::device_control:
      state_ = State::text;
      return Take::more;
    case State::text:
      break;
  }
  if (c == '\r' || c == '\n') return end_of_line();
  if (c == ESC) {
    line_.clear();
    long_line_ = false;
    state_ = State::escape;
    return Take::more;
  }
  const auto byte = static_cast<unsigned char>(c);
  if (byte < 0x20 || byte >= 0x7F) return Take::more;
  if (line_.size() < MAX_TEXT) {
    line_ += c;
  } else {
    long_line_ = true;
  }
  return Take::more;
}

AnswerReader::Take AnswerReader::end_of_line() {
  std::string_view answer = line_;
  while (!answer.empty() && answer.front() == ' ') answer.remove_prefix(1);
  while (!answer.empty() && answer.back() == ' ') answer.remove_suffix(1);
  Take result = Take::more;
  if (!answer.empty() && (is_digit(answer[0]) || answer[0] == '+' || answer[0] == '-')) {
    if (!long_line_ && parse_digits(answer, MAX_DIGITS, number_)) {
      result = Take::number;
    } else {
      text_ = std::string(answer) + (long_line_ ? "..." : "");
      result = Take::not_a_number;
    }
  }
  line_.clear();
  long_line_ = false;
  return result;
}

QueryPacer::QueryPacer(int fd, const HandshakeSettings& settings, std::string device)
    : fd_(fd), settings_(settings), device_(std::move(device)) {
  // A smaller block could never take a piece (see MIN_ROOM).
  settings_.block = std::max<size_t>(settings_.block, MIN_ROOM);
}

size_t QueryPacer::block_size(const char* data, size_t size) const {
  if (size <= room_) return size;
  for (size_t end = room_; end >= 2; --end) {
    if (data[end - 2] == '\r' && data[end - 1] == '\n') return end;
  }
  // No whole line fits: ask again, the plotter may have more room by now;
  // when it has just answered, the line goes in pieces.  A piece never
  // ends in an instruction (the ESC K before a print command's Kanji
  // codes, an ESC . one): the question after it would be read as its end.
  if (!fresh_) return 0;
  if (data[room_ - 1] == ESC) return room_ - 1;
  if (data[room_ - 2] == ESC && data[room_ - 1] == '.') return room_ - 2;
  return room_;
}

int QueryPacer::send(const char* data, size_t size, const volatile std::sig_atomic_t& stop_requests,
                     size_t& written) {
  written = 0;
  while (written < size) {
    const size_t block = block_size(data + written, size - written);
    if (block == 0) {
      if (const int error = ask(stop_requests); error != 0) return error;
      continue;
    }
    size_t done = 0;
    const int error = write_fully(fd_, data + written, block, stop_requests, &done);
    written += done;
    room_ -= done;
    fresh_ = false;
    if (error != 0) return error;
  }
  return 0;
}

int QueryPacer::ask(const volatile std::sig_atomic_t& stop_requests) {
  room_ = 0;
  fresh_ = false;
  const auto timeout = std::chrono::milliseconds(settings_.answer_timeout_ms);
  // Each answer is to come within the timeout, and so is some room.
  const Clock::time_point room_deadline = Clock::now() + timeout;
  for (;;) {
    if (const int error = write_fully(fd_, QUESTION.data(), QUESTION.size(), stop_requests); error != 0) {
      return error;
    }
    bool answered = false;
    if (const int error = read_answer(Clock::now() + timeout, stop_requests, answered); error != 0) return error;
    if (!answered) {
      return fail("the plotter on " + device_ + " did not answer ESC . B within " +
                  seconds_text(settings_.answer_timeout_ms));
    }
    if (answers_.number() >= MIN_ROOM) {
      room_ = static_cast<size_t>(std::min<int64_t>(answers_.number(), static_cast<int64_t>(settings_.block)));
      fresh_ = true;
      return 0;
    }
    if (const int error = pause(room_deadline, stop_requests); error != 0) return error;
    if (Clock::now() >= room_deadline) {
      return fail("the plotter on " + device_ + " has named no free buffer space for " +
                  seconds_text(settings_.answer_timeout_ms));
    }
  }
}

int QueryPacer::read_answer(Clock::time_point deadline, const volatile std::sig_atomic_t& stop_requests,
                            bool& answered) {
  for (;;) {
    while (unread_begin_ < unread_end_) {
      switch (answers_.take(unread_[unread_begin_++])) {
        case AnswerReader::Take::more:
          break;
        case AnswerReader::Take::number:
          answered = true;
          return 0;
        case AnswerReader::Take::not_a_number:
          return fail("the plotter on " + device_ + " answered \"" + answers_.text() + "\" to ESC . B, not a number");
      }
    }
    if (stop_requests >= 2) return EINTR;
    const int wait = poll_timeout(deadline);
    if (wait == 0) return 0;
    pollfd ready{fd_, POLLIN, 0};
    const int polled = ::poll(&ready, 1, wait);
    if (polled < 0 && errno != EINTR) return fail_reading(errno);
    if (polled <= 0) continue;
    const ssize_t got = ::read(fd_, unread_.data(), unread_.size());
    // A line that goes away reads as its end, or, while the kernel is still
    // hanging it up, as EIO: both are the same hang-up.
    if (got == 0 || (got < 0 && errno == EIO)) return fail("the line to the plotter on " + device_ + " was hung up");
    if (got < 0 && errno != EINTR && errno != EAGAIN) return fail_reading(errno);
    unread_begin_ = 0;
    unread_end_ = got > 0 ? static_cast<size_t>(got) : 0;
  }
}

int QueryPacer::pause(Clock::time_point deadline, const volatile std::sig_atomic_t& stop_requests) {
  const Clock::time_point until = std::min(deadline, Clock::now() + NO_ROOM_PAUSE);
  for (int wait = poll_timeout(until); wait > 0; wait = poll_timeout(until)) {
    if (stop_requests >= 2) return EINTR;
    ::poll(nullptr, 0, wait);
  }
  return stop_requests >= 2 ? EINTR : 0;
}

int QueryPacer::fail_reading(int error) {
  return fail("reading the answer of the plotter on " + device_ + " failed (" + std::strerror(error) + ")");
}

int QueryPacer::fail(std::string what) {
  fault_ = "kmf2pl: --handshake=query: " + what + "\n";
  return HANDSHAKE_FAILED;
}

}  // namespace kmf2pl
