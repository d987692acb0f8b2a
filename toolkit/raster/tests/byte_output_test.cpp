/*
 * Checks that bytes handed to ByteOutput arrive whole, and that failures come back as a false
 * result plus a readable message. The tests open it on a file path, a borrowed descriptor and a
 * borrowed stream, write a few bytes, close, then look at the target itself. Files are read back
 * only after close() has reported success, except where the point is that nothing was written.
 */
#include "raster/byte_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include "picture.h"

namespace dxygl {
namespace {

const unsigned char BYTES[] = {'p', 'l', 'o', 't', '\n'};

TEST(ByteOutput, ACreatedFileGetsTheBytesAndIsClosed) {
  TempFile file(".bin");
  ByteOutput out = ByteOutput::create(file.path());
  ASSERT_TRUE(out.opened());
  EXPECT_TRUE(out.write(BYTES, sizeof BYTES));
  // A second write goes on after the first: five bytes and then two make the seven of "plot\npl".
  EXPECT_TRUE(out.write(BYTES, 2));
  EXPECT_TRUE(out.close());
  EXPECT_EQ(out.error(), "");
  EXPECT_EQ(file.bytes(), "plot\npl");
}

TEST(ByteOutput, ABorrowedDescriptorStaysOpen) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  {
    ByteOutput out = ByteOutput::borrow(pipe_ends[1], "standard output");
    EXPECT_TRUE(out.write(BYTES, sizeof BYTES));
    EXPECT_TRUE(out.close());
  }
  // One byte written shows the descriptor has outlived both close() and the destructor.
  EXPECT_EQ(write(pipe_ends[1], "!", 1), 1);
  close(pipe_ends[1]);
  // Zeroed, so the six bytes read are followed by a terminator when made into a string.
  char got[16] = {};
  EXPECT_EQ(read(pipe_ends[0], got, sizeof got), 6);
  EXPECT_EQ(std::string(got), "plot\n!");
  close(pipe_ends[0]);
}

TEST(ByteOutput, TheFirstErrorIsKeptAndLaterWritesSkipped) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  // With no reader left, writes to the other end fail.
  close(pipe_ends[0]);
  // A closed pipe: EPIPE once SIGPIPE is ignored, as a program that writes
  // to a pipe does.
  signal(SIGPIPE, SIG_IGN);
  ByteOutput out = ByteOutput::borrow(pipe_ends[1], "standard output");
  EXPECT_FALSE(out.write(BYTES, sizeof BYTES));
  EXPECT_FALSE(out.write(BYTES, sizeof BYTES));
  // The failed write makes close() fail too, and the message stays that of the first error.
  EXPECT_FALSE(out.close());
  EXPECT_EQ(out.error(), "cannot write standard output: Broken pipe");
  close(pipe_ends[1]);
  signal(SIGPIPE, SIG_DFL);
}

TEST(ByteOutput, AFileThatCannotBeCreatedSaysWhy) {
  ByteOutput out = ByteOutput::create("/nonexistent/plot.png");
  EXPECT_FALSE(out.opened());
  EXPECT_FALSE(out.write(BYTES, 1));
  EXPECT_EQ(out.error(), "cannot create /nonexistent/plot.png: No such file or directory");
}

TEST(ByteOutput, AFileCreatedWhenWrittenKeepsAnEarlierOneUntilThen) {
  TempFile file(".bin");
  { std::ofstream(file.path(), std::ios::binary) << "earlier"; }
  {
    ByteOutput unused = ByteOutput::create_when_written(file.path(), "\"plot.png\"");
    EXPECT_TRUE(unused.opened());
  }
  EXPECT_EQ(file.bytes(), "earlier");
  ByteOutput out = ByteOutput::create_when_written(file.path(), "\"plot.png\"");
  // The new content replaces the old one: without truncation the seven bytes of "earlier" would
  // leave "er" after these five.
  EXPECT_TRUE(out.write(BYTES, sizeof BYTES));
  EXPECT_TRUE(out.close());
  EXPECT_EQ(file.bytes(), "plot\n");
  // Closed without a byte written, it is an empty file.
  ByteOutput empty = ByteOutput::create_when_written(file.path(), "\"plot.png\"");
  EXPECT_TRUE(empty.close());
  EXPECT_EQ(file.bytes(), "");
}

TEST(ByteOutput, AFileCreatedWhenWrittenSaysThenWhyItCannotBe) {
  ByteOutput out = ByteOutput::create_when_written("/nonexistent/plot.png", "\"/nonexistent/plot.png\"");
  EXPECT_FALSE(out.write(BYTES, 1));
  EXPECT_FALSE(out.close());
  // The second argument is how the message names the file, quotes included; the path itself is not
  // added.
  EXPECT_EQ(out.error(), "cannot create \"/nonexistent/plot.png\": No such file or directory");
  ByteOutput closed = ByteOutput::create_when_written("/nonexistent/plot.png", "it");
  // With nothing written, close() is what tries to create the file, so the failure shows here.
  EXPECT_FALSE(closed.close());
  EXPECT_EQ(closed.error(), "cannot create it: No such file or directory");
}

TEST(ByteOutput, ABorrowedStreamGetsTheBytesOrTellsThatItFailed) {
  std::ostringstream text;
  ByteOutput out = ByteOutput::borrow(text, "standard output");
  EXPECT_TRUE(out.write(BYTES, sizeof BYTES));
  EXPECT_TRUE(out.close());
  EXPECT_EQ(text.str(), "plot\n");
  std::ostringstream broken;
  broken.setstate(std::ios::badbit);
  ByteOutput failing = ByteOutput::borrow(broken, "the PNG to standard output");
  EXPECT_FALSE(failing.write(BYTES, sizeof BYTES));
  EXPECT_FALSE(failing.close());
  // Unlike a descriptor's error, a stream's carries no system reason after the name.
  EXPECT_EQ(failing.error(), "cannot write the PNG to standard output");
}

}  // namespace
}  // namespace dxygl
