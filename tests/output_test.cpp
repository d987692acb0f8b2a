// The output channel's account of what reached the output, and the reason
// an output could not be opened.
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>

#include "lines/line_reader.h"
#include "program/run.h"
#include "conversion/conversion.h"
#include "test_support.h"

namespace kmf2pl {
namespace {

// The records of a fixture converted into a channel that open() opened.
template <typename Open>
Sent convert_fixture(const char* fixture, Open open) {
  const std::string kmf = test::read_file(std::string(KMF2PL_SOURCE_DIR) + "/tests/data/" + fixture);
  auto cx = std::make_unique<Conversion>();
  open(cx->out);
  auto in = std::make_unique<LineReader>(kmf);
  int32_t line_number = 0;
  convert_lines(*cx, *in, nullptr, line_number);
  const Sent sent = cx->out.sent();
  EXPECT_TRUE(cx->out.close_output());
  return sent;
}

int64_t count(const std::string& text, std::string_view what) {
  int64_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

TEST(Output, CountsTheWholeLinesADeviceTookAndTheBytesACounterCounted) {
  for (const char* fixture : {"fill.kmf", "text.kmf"}) {
    test::TempDir dir;
    DevicePaths devices;
    devices.prn = dir.write("lp0", "");  // a printer port is written line by line
    const Sent device = convert_fixture(fixture, [&](OutputChannel& out) {
      ASSERT_EQ(out.open_output(OUT_PRN, "PRN", devices), OutputChannel::OpenStatus::ok);
    });
    const std::string stream = test::read_file(devices.prn);
    EXPECT_EQ(device.bytes, static_cast<int64_t>(stream.size())) << fixture;
    EXPECT_EQ(device.lines, count(stream, "\r\n")) << fixture;
    const Sent counted = convert_fixture(fixture, [](OutputChannel& out) { out.open_counter(); });
    EXPECT_EQ(counted.bytes, device.bytes) << fixture;
    // A file is no device: it is written in blocks, and nothing is counted.
    const Sent file = convert_fixture(fixture, [&](OutputChannel& out) {
      ASSERT_EQ(out.open_output(OUT_FILE, dir.file("out.plt").c_str(), devices), OutputChannel::OpenStatus::ok);
    });
    EXPECT_EQ(file.bytes, 0) << fixture;
  }
}

TEST(Output, KeepsTheReasonAnOpenFailed) {
  test::TempDir dir;
  DevicePaths devices;
  devices.prn = dir.file("no-lp0");
  devices.aux = dir.file("no-ttyS0");
  auto out = std::make_unique<OutputChannel>();
  EXPECT_EQ(out->open_output(OUT_PRN, "PRN", devices), OutputChannel::OpenStatus::device_failed);
  EXPECT_EQ(out->error(), ENOENT);
  EXPECT_EQ(out->open_output(OUT_AUX, "AUX", devices), OutputChannel::OpenStatus::device_failed);
  EXPECT_EQ(out->error(), ENOENT);
  EXPECT_EQ(out->open_output(OUT_FILE, dir.file("no-folder/out.plt").c_str(), devices),
            OutputChannel::OpenStatus::failed);
  EXPECT_EQ(out->error(), ENOENT);
  EXPECT_EQ(out->open_output(OUT_FILE, dir.path().c_str(), devices), OutputChannel::OpenStatus::failed);
  EXPECT_EQ(out->error(), EISDIR);
  // The next output starts without the last one's reason.
  EXPECT_EQ(out->open_output(OUT_NUL, "NUL", devices), OutputChannel::OpenStatus::ok);
  EXPECT_EQ(out->error(), 0);
  EXPECT_TRUE(out->close_output());
}

}  // namespace
}  // namespace kmf2pl
