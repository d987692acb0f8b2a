// Writers that run past the room the output channel lends are caught: by
// the line cursor's checks in a debug build, by the address sanitizer in
// the sanitizer build, where the buffer beyond the room and its slack is
// poisoned.  Each case writes past on purpose and expects the report.  (With
// ASAN_OPTIONS=allow_user_poisoning=0 the sanitizer case fails: the same
// writes land in the buffer unnoticed.)
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "commands/line_cursor.h"
#include "output/output.h"
#include "test_support.h"

namespace kmf2pl {
namespace {

class Overrun : public testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

#ifdef NDEBUG
constexpr bool CURSOR_CHECKED = false;
#else
constexpr bool CURSOR_CHECKED = true;
#endif

TEST_F(Overrun, CursorKeepsItsBytesInsideTheRoom) {
  if (!CURSOR_CHECKED) GTEST_SKIP() << "the cursor checks only in a debug build";
  char room[64 + STORE_SLACK];
  // Up to the room's end: fine, though the whole-word stores reach into
  // the slack after it.
  LineCursor(room, 8).text("12345678");
  LineCursor(room, 5).number(-3276);
  LineCursor(room, 1).packed(PackedLine(pack_byte('P')));
  EXPECT_DEATH(LineCursor(room, 8).text("123456789"), "p_ <= end_");
  EXPECT_DEATH(LineCursor(room, 4).number(12345), "p_ <= end_");
  EXPECT_DEATH(LineCursor(room, 1).byte('M').byte(','), "p_ <= end_");
}

TEST_F(Overrun, SanitizerReportsAWritePastTheSlack) {
  if (!ROOM_POISONED) GTEST_SKIP() << "the buffer is poisoned only in the sanitizer build";
  test::TempDir dir;
  const std::string file = dir.file("out.plt");
  // Memory and a file: the first room lies at the buffer's start, the
  // others after the bytes already committed.
  for (const bool to_file : {false, true}) {
    SCOPED_TRACE(to_file ? "file" : "memory");
    std::string stream;
    OutputChannel out;
    if (to_file) {
      ASSERT_EQ(out.open_output(OUT_FILE, file.c_str(), DevicePaths{}), OutputChannel::OpenStatus::ok);
    } else {
      out.open_capture(stream);
    }
    char* room = out.reserve(32);
    room[0] = 'H';
    room[1] = '\r';
    room[2] = '\n';
    out.commit(3);
    room = out.reserve(16);
    // The room and its slack may be written.
    for (size_t i = 0; i < 16 + STORE_SLACK; ++i) room[i] = 'x';
    EXPECT_DEATH(room[16 + STORE_SLACK] = 'x', "use-after-poison");
    out.commit(0);
    // Once the room is given back, no byte of it may be written.
    EXPECT_DEATH(room[0] = 'x', "use-after-poison");
    out.close_output();
  }
}

}  // namespace
}  // namespace kmf2pl
