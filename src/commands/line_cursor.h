// Where command lines are written, in room the output channel lends.  The
// fast writers store numbers and pieces of lines as whole 8- and 16-byte
// words, of which only the first few bytes count: a store reaches past the
// bytes it keeps, into the STORE_SLACK bytes that the channel keeps
// writable after every room it lends.  Every store starts at the cursor,
// which never passes the room's end (checked in a debug build), and is at
// most STORE_SLACK bytes wide (checked by the compiler), so none reaches
// past the slack; the sanitizer build poisons the buffer beyond it, and
// reports any writer that does not go through a cursor and overruns.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "commands/number.h"
#include "commands/packed_line.h"
#include "output/output.h"

namespace kmf2pl {

inline constexpr std::string_view CRLF = "\r\n";

class LineCursor {
 public:
  LineCursor() = default;
  // At the start of a room of room_size bytes (followed by STORE_SLACK).
  LineCursor(char* room, size_t room_size) : p_(room) {
#ifndef NDEBUG
    end_ = room + room_size;
#else
    static_cast<void>(room_size);
#endif
  }

  // Where the next byte goes.
  char* get() const { return p_; }

  LineCursor& byte(char c) {
    *p_++ = c;
    return kept();
  }
  LineCursor& text(std::string_view s) {
    std::memcpy(p_, s.data(), s.size());
    p_ += s.size();
    return kept();
  }
  LineCursor& crlf() { return text(CRLF); }
  // Up to 8 bytes, stored as one word.
  LineCursor& packed(PackedBytes b) {
    stores<8>();
    p_ = store_packed(p_, b);
    return kept();
  }
  // Up to 16 bytes, stored as two words; packed_short for a line of at most
  // 8 bytes, stored as one.
  LineCursor& packed(const PackedLine& line) {
    stores<16>();
    p_ = line.store(p_);
    return kept();
  }
  LineCursor& packed_short(const PackedLine& line) {
    assert(line.size <= 8);
    stores<8>();
    p_ = line.store_short(p_);
    return kept();
  }
  // The number rule's digits of v.
  LineCursor& number(int32_t v) {
    stores<9>();
    p_ = store_number(p_, v);
    return kept();
  }
  // The digits of v known to lie in 0 to 32767: no sign, no wrap.
  LineCursor& magnitude(int32_t v) {
    stores<8>();
    p_ = store_magnitude(p_, static_cast<uint32_t>(v));
    return kept();
  }
  // x "," y
  LineCursor& point(int32_t x, int32_t y) { return number(x).byte(',').number(y); }

 private:
  // A store of Width bytes at the cursor, which lies inside the room or at
  // its end, stays within the slack.
  template <size_t Width>
  static constexpr void stores() {
    static_assert(Width <= STORE_SLACK);
  }
  // The bytes kept stay within the room.
  LineCursor& kept() {
    assert(p_ <= end_);
    return *this;
  }

  char* p_ = nullptr;
#ifndef NDEBUG
  const char* end_ = nullptr;
#endif
};

}  // namespace kmf2pl
