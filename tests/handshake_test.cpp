// The handshake's pieces: what counts as the plotter's answer, how the
// blocks between two questions are cut, the line settings of each mode, and
// outputs that are no serial device.
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "output/handshake.h"
#include "test_support.h"

namespace kmf2pl {
namespace {

using namespace std::string_view_literals;
using test::BANNER;
using test::KMF_HEAD;
using test::TempDir;

// Every answer found in bytes: "512;" for a number, "!12A;" for an answer
// that is not one.
std::string answers_in(std::string_view bytes) {
  AnswerReader reader;
  std::string found;
  for (char c : bytes) {
    switch (reader.take(c)) {
      case AnswerReader::Take::more: break;
      case AnswerReader::Take::number: found += std::to_string(reader.number()) + ";"; break;
      case AnswerReader::Take::not_a_number: found += "!" + reader.text() + ";"; break;
    }
  }
  return found;
}

TEST(Answer, DigitsEndedByCrOrLfAndNothingElseTakenForOne) {
  struct Case {
    std::string_view bytes;
    std::string_view found;
  };
  const Case cases[] = {
      {"512\r", "512;"},
      {"512\r\n", "512;"},
      {"512\n", "512;"},
      {"512\n\r", "512;"},
      {"0\r", "0;"},
      {"000512\r", "512;"},
      {"  512 \r", "512;"},
      {"999999999\r", "999999999;"},
      {"512", ""},  // not ended yet
      {"\r\n\r\n", ""},
      // Flow control, NUL, other control characters and line noise.
      {"\x13\x11" "512\r", "512;"},
      {"5\x13" "1\x11" "2\r", "512;"},
      {"\xff\xfe\x00\x07" "512\r"sv, "512;"},
      // An echo: command lines begin with a letter or ^, and an echoed
      // device-control instruction leaves nothing of the line before it.
      {"M100,200\r\n512\r", "512;"},
      {"^IN\r\nPA\r\n64\r", "64;"},
      {"\x1b.B512\r", "512;"},
      {"M100,2\x1b.B" "512\r", "512;"},
      {"P\x1bK01\x1bH\r\n7\r", "7;"},
      {"ERROR\r", ""},
      // Begun as a number and not one.
      {"12A\r", "!12A;"},
      {"-1\r", "!-1;"},
      {"+5\r", "!+5;"},
      {"5 12\r", "!5 12;"},
      {"1234567890\r", "!1234567890;"},
      {"1.5\r", "!1.5;"},
      {"12345678901234567890123456789012345678901234567890\r", "!1234567890123456789012345678901234567890...;"},
      {"7\r8\r", "7;8;"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(answers_in(c.bytes), c.found) << testing::PrintToString(std::string(c.bytes));
  }
}

// A question and the blocks after it on a socket pair, the plotter's
// answers queued before: "?" stands for ESC . B on the wire.
struct Paced {
  int result = -1;
  size_t written = 0;  // of the last piece
  std::string wire;
  std::string fault;
};

Paced pace(const std::vector<std::string_view>& pieces, std::string_view answers, HandshakeSettings settings,
           bool hang_up, std::sig_atomic_t stop_requests) {
  int ends[2];
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  EXPECT_EQ(::write(ends[1], answers.data(), answers.size()), static_cast<ssize_t>(answers.size()));
  if (hang_up) ::shutdown(ends[1], SHUT_WR);
  Paced paced;
  {
    QueryPacer pacer(ends[0], settings, "/dev/ttyTEST");
    const volatile std::sig_atomic_t requests = stop_requests;
    for (std::string_view piece : pieces) {
      paced.result = pacer.send(piece.data(), piece.size(), requests, paced.written);
      if (paced.result != 0) break;
    }
    paced.fault = pacer.fault();
  }
  ::close(ends[0]);
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(ends[1], buffer, sizeof buffer)) > 0) paced.wire.append(buffer, static_cast<size_t>(n));
  ::close(ends[1]);
  for (size_t at; (at = paced.wire.find(QueryPacer::QUESTION)) != std::string::npos;) {
    paced.wire.replace(at, QueryPacer::QUESTION.size(), "?");
  }
  return paced;
}

TEST(QueryPacing, BlocksEndAfterTheLastWholeLineThatFitsAndLongLinesGoInPieces) {
  constexpr std::string_view FAULT = "kmf2pl: --handshake=query: the plotter on /dev/ttyTEST ";
  struct Case {
    std::vector<std::string_view> pieces;
    std::string_view answers;
    size_t block;
    std::sig_atomic_t stop_requests;
    std::string_view wire;
    int result;
    size_t written;
    std::string fault;
  };
  const std::vector<std::string_view> three = {"M1,1\r\n", "M2,2\r\n", "M3,3\r\n"};
  const Case cases[] = {
      {three, "12\r12\r", 1024, 0, "?M1,1\r\nM2,2\r\n?M3,3\r\n", 0, 6, ""},
      // Lines in one piece: the block ends at a line's end, and the few
      // bytes of room left are asked for again.
      {{"M1,1\r\nM2,2\r\nM3,3\r\n"}, "15\r15\r", 1024, 0, "?M1,1\r\nM2,2\r\n?M3,3\r\n", 0, 18, ""},
      // A line longer than the room.
      {{"D1,2,3,4,5,6\r\n"}, "5\r5\r5\r", 1024, 0, "?D1,2,?3,4,5?,6\r\n", 0, 14, ""},
      // A piece never ends in an ESC sequence, and room for less than
      // three bytes is none.
      {{"PA\x1bK01\r\n"}, "2\r3\r9\r", 1024, 0, "??PA?\x1bK01\r\n", 0, 8, ""},
      {{"PA\x1b.Z\r\n"}, "4\r9\r", 1024, 0, "?PA?\x1b.Z\r\n", 0, 7, ""},
      // The block size bounds the room.
      {three, "1000\r1000\r1000\r", 8, 0, "?M1,1\r\n?M2,2\r\n?M3,3\r\n", 0, 6, ""},
      // No room yet: asked again.
      {{"M1,1\r\n"}, "0\r0\r12\r", 1024, 0, "???M1,1\r\n", 0, 6, ""},
      // Flow control, an echo and noise before the answer.
      {{"M1,1\r\n"}, "\x11\x13M1,1\r\n\x1b.B\xff 12 \r", 1024, 0, "?M1,1\r\n", 0, 6, ""},
      // A first stop request does not end the wait: the line is completed.
      {{"M1,1\r\n"}, "12\r", 1024, 1, "?M1,1\r\n", 0, 6, ""},
      // A second abandons it before anything is written.
      {{"M1,1\r\n"}, "", 1024, 2, "", EINTR, 0, ""},
      {{"M1,1\r\n"}, "12A\r", 1024, 0, "?", QueryPacer::HANDSHAKE_FAILED, 0,
       std::string(FAULT) + "answered \"12A\" to ESC . B, not a number\n"},
      {{"M1,1\r\n"}, "", 1024, 0, "?", QueryPacer::HANDSHAKE_FAILED, 0,
       std::string(FAULT) + "did not answer ESC . B within 0.1 s\n"},
      // Part of a line went before the plotter fell silent.
      {{"D1,2,3,4,5,6\r\n"}, "5\r", 1024, 0, "?D1,2,?", QueryPacer::HANDSHAKE_FAILED, 5,
       std::string(FAULT) + "did not answer ESC . B within 0.1 s\n"},
  };
  for (const Case& c : cases) {
    // Long enough for every pause after an answer of no room; the plotter
    // that falls silent is waited for as long.
    const int32_t timeout = c.fault.empty() ? 10000 : 100;
    const Paced paced = pace(c.pieces, c.answers, {Handshake::query, c.block, timeout}, false, c.stop_requests);
    SCOPED_TRACE(testing::PrintToString(std::string(c.answers)));
    EXPECT_EQ(paced.wire, c.wire);
    EXPECT_EQ(paced.result, c.result);
    EXPECT_EQ(paced.written, c.written);
    EXPECT_EQ(paced.fault, c.fault);
  }
}

TEST(QueryPacing, APlotterWithNoRoomOrNoLineEndsTheRunWithAMessage) {
  std::string zeros;
  for (int i = 0; i < 100; ++i) zeros += "0\r";
  Paced paced = pace({"M1,1\r\n"}, zeros, {Handshake::query, 1024, 100}, false, 0);
  EXPECT_EQ(paced.result, QueryPacer::HANDSHAKE_FAILED);
  EXPECT_EQ(paced.fault,
            "kmf2pl: --handshake=query: the plotter on /dev/ttyTEST has named no free buffer space for 0.1 s\n");
  // Asked again after a pause, never sent to.
  EXPECT_GE(paced.wire.size(), 2u);
  EXPECT_EQ(paced.wire, std::string(paced.wire.size(), '?'));

  paced = pace({"M1,1\r\n"}, "", {Handshake::query, 1024, 5000}, true, 0);
  EXPECT_EQ(paced.result, QueryPacer::HANDSHAKE_FAILED);
  EXPECT_EQ(paced.fault, "kmf2pl: --handshake=query: the line to the plotter on /dev/ttyTEST was hung up\n");
}

TEST(LineSettings, EachModeChangesWhatItNeedsAndSendsBytesUnchanged) {
  termios stty{};
  stty.c_iflag = ICRNL | IXOFF | IXANY | BRKINT;
  stty.c_oflag = OPOST | ONLCR;
  stty.c_cflag = CS8 | CREAD | CLOCAL;
  stty.c_lflag = ISIG | ICANON | ECHO | IEXTEN;
  stty.c_cc[VSTART] = 'q';
  stty.c_cc[VMIN] = 4;

  const termios none = line_settings_for(stty, Handshake::none);
  EXPECT_EQ(none.c_oflag, ONLCR);
  EXPECT_EQ(none.c_iflag, stty.c_iflag);
  EXPECT_EQ(none.c_cflag, stty.c_cflag);
  EXPECT_EQ(none.c_lflag, stty.c_lflag);

  const termios hardware = line_settings_for(stty, Handshake::hardware);
  EXPECT_EQ(hardware.c_cflag, stty.c_cflag | CRTSCTS);
  EXPECT_EQ(hardware.c_iflag, stty.c_iflag);

  const termios xon = line_settings_for(stty, Handshake::xon);
  EXPECT_EQ(xon.c_iflag, (stty.c_iflag | IXON) & ~tcflag_t{IXANY});
  EXPECT_EQ(xon.c_cc[VSTART], 0x11);
  EXPECT_EQ(xon.c_cc[VSTOP], 0x13);
  EXPECT_EQ(xon.c_cflag, stty.c_cflag);

  const termios query = line_settings_for(stty, Handshake::query);
  EXPECT_EQ(query.c_iflag, 0u);
  EXPECT_EQ(query.c_lflag, 0u);
  EXPECT_EQ(query.c_cflag, stty.c_cflag);
  EXPECT_EQ(query.c_cc[VMIN], 1);
  EXPECT_EQ(query.c_cc[VTIME], 0);
  for (Handshake mode : {Handshake::none, Handshake::hardware, Handshake::xon, Handshake::query}) {
    EXPECT_TRUE(keeps_handshake(line_settings_for(stty, mode), mode)) << handshake_name(mode);
  }
  EXPECT_FALSE(keeps_handshake(stty, Handshake::hardware));
  EXPECT_FALSE(keeps_handshake(stty, Handshake::query));
}

TEST(Handshake, OnAnOutputThatIsNoSerialDeviceItIsRefusedAndNothingIsSent) {
  TempDir dir;
  const std::string in = dir.write("in.kmf", std::string(KMF_HEAD) + "I,0,\nL,2,0,0,100,100,\nE\n");
  const std::string out = dir.file("out.plt");
  const std::string kept = dir.write("kept.plt", "kept");
  DevicePaths devices;
  devices.prn = "/dev/null";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{in, out, "--handshake=xon"}, test::cat("kmf2pl: --handshake=xon: ", out, " is not a serial device\n")},
      {{in, kept, "--handshake=query"}, test::cat("kmf2pl: --handshake=query: ", kept, " is not a serial device\n")},
      {{in, "NUL", "--handshake=query", "--block=64"}, "kmf2pl: --handshake=query: NUL is not a serial device\n"},
      {{in, "PRN", "--handshake=hardware"}, "kmf2pl: --handshake=hardware: /dev/null is not a serial device\n"},
      {{in, "/dev/null", "--handshake=xon"}, "kmf2pl: --handshake=xon: /dev/null is not a serial device\n"},
      // The input is looked at first, as ever.
      {{dir.file("missing.kmf"), out, "--handshake=xon"}, "KMF file open error.\n"},
  };
  for (const Case& c : cases) {
    const test::RunResult r = test::run(c.args, devices);
    EXPECT_EQ(r.status, 1) << c.err;
    EXPECT_EQ(r.err, std::string(BANNER) + c.err);
  }
  EXPECT_FALSE(test::file_exists(out));
  EXPECT_EQ(test::read_file(kept), "kept");
  // No handshake is no change.
  const test::RunResult r = test::run({in, out, "--handshake=none"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(test::read_file(out), test::plot("I,0,\nL,2,0,0,100,100,\nE\n"));
}

}  // namespace
}  // namespace kmf2pl
