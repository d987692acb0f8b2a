// The records that send many lines (fills, text, Kanji) hand them over
// through one line batch: to a device line by line, elsewhere in batches.
// The bytes are the same either way, however many batches a record fills.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "commands/line_batch.h"
#include "commands/line_cursor.h"
#include "output/output.h"
#include "test_support.h"

namespace kmf2pl {
namespace {

struct BatchCase {
  const char* name;
  std::string records;
  std::vector<std::string> options;
};

std::string long_text(size_t size) {
  std::string text;
  for (size_t i = 0; i < size; ++i) text += static_cast<char>(i % 13 == 0 ? 'P' : 'a' + i % 26);
  return text;
}

class DeviceAndFile : public testing::TestWithParam<BatchCase> {};

TEST_P(DeviceAndFile, GetTheSameBytes) {
  const BatchCase& c = GetParam();
  test::TempDir dir;
  const std::string in = dir.write("in.kmf", std::string(test::KMF_HEAD) + c.records);
  DevicePaths devices;
  devices.prn = dir.write("lp0", "");
  const std::string file = dir.file("out.plt");
  std::vector<std::string> to_device{in, "PRN"};
  std::vector<std::string> to_file{in, file};
  to_device.insert(to_device.end(), c.options.begin(), c.options.end());
  to_file.insert(to_file.end(), c.options.begin(), c.options.end());
  ASSERT_EQ(test::run(to_device, devices).status, 0);
  ASSERT_EQ(test::run(to_file).status, 0);
  const std::string device_bytes = test::read_file(devices.prn);
  // More than a few of the file's batches.
  EXPECT_GT(device_bytes.size(), 3 * LINE_BATCH_SIZE);
  EXPECT_EQ(device_bytes, test::read_file(file));
}

INSTANTIATE_TEST_SUITE_P(
    Records, DeviceAndFile,
    testing::Values(
        BatchCase{"FilledBoxes", "O,1,3,\nB,5,1000,1000,9000,9000,1,\nB,5,-30000,9000,30000,1000,1,\n", {}},
        BatchCase{"FilledCirclesFinePitch", "O,1,3,\nC,4,15000,15000,3000,1,\nC,4,-100,-100,900,1,\n", {"-W0.03"}},
        BatchCase{"FilledPolygons",
                  "O,1,3,\nD,18,8,1,17000,15000,16414,16414,15000,17000,13586,16414,13000,15000,"
                  "13586,13586,15000,13000,16414,13586,\n"
                  "D,10,4,1,-20000,-20000,20000,-20000,20000,20000,-20000,20000,\n",
                  {"-W0.1"}},
        BatchCase{"BoldText", "I,0,\nM,2,100,200,\nF,6,0,1,10,0,7,0,\nS,-1," + long_text(250) +
                                  ",\nF,6,4,3,-12,0.5,2,1,\nS,-1," + long_text(250) + ",\n",
                  {}},
        BatchCase{"BoldKanji", "I,0,\nF,6,0,1,10,0,7,0,\n" + [] {
                    std::string k;
                    for (int i = 0; i < 300; ++i) k += "K,-1,\x8A\xBF\x8E\x9A\x95\xB6\x8E\x9A,\n";
                    return k;
                  }(),
                  {}}),
    [](const testing::TestParamInfo<BatchCase>& info) { return std::string(info.param.name); });

uint64_t crlf_count(const std::string& s) {
  uint64_t n = 0;
  for (size_t at = s.find("\r\n"); at != std::string::npos; at = s.find("\r\n", at + 2)) ++n;
  return n;
}

// Lines written through the batch, and the lines it reports: every line
// that ended, and of them those handed to the channel.
TEST(LineBatch, CountsTheLinesItSends) {
  std::string stream;
  auto out = std::make_unique<OutputChannel>();
  out->open_capture(stream);
  {
    constexpr size_t GROUP_ROOM = 64;
    LineBatch<false> lines(*out, GROUP_ROOM, BatchLines::drawing);
    LineCursor cursor = lines.cursor();
    for (int32_t i = 0; i < 1000; ++i) {
      cursor = lines.end_line(cursor.byte('D').point(i, -i).crlf());
      cursor = lines.end_line(cursor.text("PA").crlf());
      cursor = lines.end_group(cursor);
      ASSERT_EQ(lines.lines(), 2u * static_cast<uint64_t>(i + 1));
      // What the channel has is exactly the lines counted as sent.
      ASSERT_EQ(crlf_count(stream), lines.lines_sent());
    }
    // Batches went out on the way; the rest goes at the end.
    EXPECT_GT(lines.lines_sent(), 0u);
    EXPECT_LT(lines.lines_sent(), lines.lines());
  }
  out->close_output();
  std::string expected;
  for (int32_t i = 0; i < 1000; ++i) expected += test::cat("D", i, ",", -i, "\r\nPA\r\n");
  EXPECT_EQ(stream, expected);
}

}  // namespace
}  // namespace kmf2pl
