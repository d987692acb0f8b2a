// The line of advice after a failure message: its text for each failure,
// that the run adds it only where a person reads standard error at a
// terminal, and that the program decides so from its standard error.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "program/advice.h"
#include "terminal_run.h"
#include "test_support.h"

namespace kmf2pl {
namespace {

using test::BANNER;
using test::cat;
using test::KMF_HEAD;
using test::TempDir;

// Calls advice() directly with a failure, a path and an error number. The errors are handed in,
// not provoked, so rows such as a busy device or a read-only disk need no such hardware. Each
// expected text is the whole line, from the program name to the line feed, and includes the
// system's own wording for the error.
TEST(Advice, Texts) {
  struct Case {
    Failure what;
    const char* path;
    // An errno value, or 0 where no system call failed, as for a wrong header or an output that is
    // the input. The expected text then goes from the path straight to the advice, without a
    // system message.
    int error;
    const char* text;
  };
  // Declared before the table and kept alive through the loop, because its row holds only the
  // pointer from c_str().
  const std::string header_text =
      "kmf2pl: plot.kmf: not a KMF file; its first line must be \" Kestro KMF file\" (beginning with a space)\n";
  // Rows repeat an error with another failure or path to show what the advice depends on. ENOENT
  // on the input "plot.kmf" mentions the current folder, while "/home/ann/plot.kmf" gets "check
  // the name and the folder". EACCES names the group dialout for /dev/ttyUSB0, lp for /dev/lp0,
  // and for /dev/plotter only a way to look the group up. Where there is nothing useful to add, as
  // for EMFILE, the line ends after the system's message.
  const Case cases[] = {
      // The input.
      {Failure::open_input, "plot.kmf", ENOENT,
       "kmf2pl: plot.kmf: No such file or directory; check the name; it is looked for in the current folder\n"},
      {Failure::open_input, "/home/ann/plot.kmf", ENOENT,
       "kmf2pl: /home/ann/plot.kmf: No such file or directory; check the name and the folder\n"},
      {Failure::open_input, "plots", EISDIR, "kmf2pl: plots: Is a directory; name a KMF file inside it\n"},
      {Failure::open_input, "plot.kmf", EACCES, "kmf2pl: plot.kmf: Permission denied; the file is not readable for you\n"},
      {Failure::open_input, "plot.kmf", EMFILE, "kmf2pl: plot.kmf: Too many open files\n"},
      {Failure::input_header, "plot.kmf", 0, header_text.c_str()},
      {Failure::read_input, "/mnt/plot.kmf", EIO, "kmf2pl: /mnt/plot.kmf: Input/output error\n"},
      // PRN and AUX where the machine has no such port.
      {Failure::open_printer_port, "/dev/lp0", ENOENT,
       "kmf2pl: /dev/lp0: No such file or directory; no printer port answers there: name the plotter's port as the "
       "output, for a USB printer cable /dev/usb/lp0, for a USB serial adapter /dev/ttyUSB0 or /dev/ttyACM0\n"},
      {Failure::open_printer_port, "/dev/lp0", ENXIO,
       "kmf2pl: /dev/lp0: No such device or address; no printer port answers there: name the plotter's port as the "
       "output, for a USB printer cable /dev/usb/lp0, for a USB serial adapter /dev/ttyUSB0 or /dev/ttyACM0\n"},
      {Failure::open_serial_port, "/dev/ttyS0", EIO,
       "kmf2pl: /dev/ttyS0: Input/output error; no serial port answers there: name the plotter's port as the output, "
       "for a USB serial adapter /dev/ttyUSB0 or /dev/ttyACM0, for a USB printer cable /dev/usb/lp0\n"},
      // Permission on a device: the group that may write to it.
      {Failure::open_serial_port, "/dev/ttyS0", EACCES,
       "kmf2pl: /dev/ttyS0: Permission denied; serial ports belong to the group dialout (printer ports to lp): "
       "sudo usermod -aG dialout $USER, then log in again\n"},
      {Failure::open_device, "/dev/ttyUSB0", EACCES,
       "kmf2pl: /dev/ttyUSB0: Permission denied; serial ports belong to the group dialout (printer ports to lp): "
       "sudo usermod -aG dialout $USER, then log in again\n"},
      {Failure::open_printer_port, "/dev/lp0", EACCES,
       "kmf2pl: /dev/lp0: Permission denied; printer ports belong to the group lp (serial ports to dialout): "
       "sudo usermod -aG lp $USER, then log in again\n"},
      {Failure::open_device, "/dev/usb/lp0", EPERM,
       "kmf2pl: /dev/usb/lp0: Operation not permitted; printer ports belong to the group lp (serial ports to "
       "dialout): sudo usermod -aG lp $USER, then log in again\n"},
      {Failure::open_device, "/dev/plotter", EACCES,
       "kmf2pl: /dev/plotter: Permission denied; ls -l /dev/plotter shows the group that may write to it: join it "
       "(sudo usermod -aG GROUP $USER), then log in again\n"},
      {Failure::open_device, "/dev/ttyACM0", EBUSY,
       "kmf2pl: /dev/ttyACM0: Device or resource busy; another program has the device open: end it, then plot "
       "again\n"},
      {Failure::open_device, "/dev/ttyUSB0", EIO,
       "kmf2pl: /dev/ttyUSB0: Input/output error; nothing answers there: check that the cable is plugged in and the "
       "plotter is on\n"},
      // An output file.
      {Failure::create_output, "plots/out.plt", ENOENT,
       "kmf2pl: plots/out.plt: No such file or directory; the folder plots does not exist: create it (mkdir -p "
       "plots) or name another\n"},
      {Failure::create_output, "/out.plt", EACCES,
       "kmf2pl: /out.plt: Permission denied; the file or the folder / is not writable for you: name a file in a "
       "folder of yours\n"},
      {Failure::create_output, "out.plt", EACCES,
       "kmf2pl: out.plt: Permission denied; the file or the folder . is not writable for you: name a file in a "
       "folder of yours\n"},
      {Failure::create_output, "a.kmf/out.plt", ENOTDIR,
       "kmf2pl: a.kmf/out.plt: Not a directory; a part of a.kmf is a file, not a folder\n"},
      {Failure::create_output, "plots", EISDIR, "kmf2pl: plots: Is a directory; it is a folder: name a file inside it\n"},
      {Failure::create_output, "/cdrom/out.plt", EROFS,
       "kmf2pl: /cdrom/out.plt: Read-only file system; the disk is mounted read-only: name a file on another\n"},
      // A device name where no device is: not created, for want of room in
      // /dev (non-root) or as missing.
      {Failure::create_output, "/dev/ttyUSB0", EACCES,
       "kmf2pl: /dev/ttyUSB0: Permission denied; there is no such device: check that the cable is plugged in; "
       "ls /dev/ttyUSB* /dev/ttyACM* /dev/usb/lp* lists the ports there are\n"},
      {Failure::output_is_input, "plot.kmf", 0,
       "kmf2pl: plot.kmf: the output is the input file itself; name another output\n"},
      // Writing.
      {Failure::write_output, "/dev/ttyUSB0", EIO,
       "kmf2pl: /dev/ttyUSB0: Input/output error; the device went away: check the cable and that the plotter is on, "
       "then plot again\n"},
      {Failure::write_output, "out.plt", ENOSPC,
       "kmf2pl: out.plt: No space left on device; the disk is full: make room, then plot again\n"},
      {Failure::write_output, "/dev/full", ENOSPC, "kmf2pl: /dev/full: No space left on device\n"},
      {Failure::write_output, "out.plt", EFBIG,
       "kmf2pl: out.plt: File too large; the file reached this session's size limit (ulimit -f)\n"},
      {Failure::write_output, "/dev/stdout", EPIPE,
       "kmf2pl: /dev/stdout: Broken pipe; the program reading the output ended before the plot did\n"},
  };
  // EXPECT lets the remaining rows run after a mismatch. Path and error number point to the row; a
  // few rows share both, such as /dev/ttyUSB0 with EACCES, and there the compared texts tell them
  // apart.
  for (const Case& c : cases) EXPECT_EQ(advice(c.what, c.path, c.error), c.text) << c.path << " " << c.error;
}

// Each failure of a run, with the message it gives and the advice that
// follows it where a person reads standard error.
TEST(Advice, FollowsEachFailureMessageOnlyWhereAllowed) {
  TempDir dir;
  // An input the program accepts, so that in the rows using it the output is what fails. The
  // successful run at the end uses it too.
  const std::string in = dir.write("in.kmf", cat(KMF_HEAD, "I,0,\n"));
  // Opens and reads normally, but its first line is not the KMF header, so the run gets as far as
  // the header check.
  const std::string wrong = dir.write("wrong.kmf", "KMF\n");
  // PRN and AUX are pointed at names in the temporary folder that are never created. Both then
  // fail with ENOENT on any machine, and no real port is touched.
  DevicePaths devices;
  devices.prn = dir.file("lp0");
  devices.aux = dir.file("ttyS0");
  struct Case {
    std::vector<std::string> args;
    std::string message;
    // Expected only in the run that allows advice, between the message and the stop line.
    std::string advice;
    // Expected with and without advice. It is empty by default, so rows that fail before any
    // output is opened can leave it out; only the /dev/full row sets it.
    std::string stop_line = {};  // where a run that stopped after opening its output stopped
  };
  // The same message for four different causes; in those rows only the advice tells a missing port
  // from a missing folder or an output that is the input.
  const std::string open_error = "KMF2LP : Can not open output file.\n";
  // The expected advice comes from advice() itself, whose wording the test above pins down, so
  // these rows check which failure, path and error number the run passes to it. For PRN that path
  // is devices.prn, not the name typed. Two system files provoke the rarer errors: /proc/self/mem
  // opens but gives EIO when read from address 0, and /dev/full refuses every write with ENOSPC.
  const Case cases[] = {
      {{dir.file("missing.kmf"), "NUL"},
       "KMF file open error.\n",
       advice(Failure::open_input, dir.file("missing.kmf"), ENOENT)},
      {{dir.path(), "NUL"}, "KMF file open error.\n", advice(Failure::open_input, dir.path(), EISDIR)},
      {{wrong, "NUL"}, "Incompatible KMF file.\n", advice(Failure::input_header, wrong, 0)},
      {{"/proc/self/mem", "NUL"},
       "KMF file read error (Input/output error).\n",
       advice(Failure::read_input, "/proc/self/mem", EIO)},
      {{in, "PRN"}, open_error, advice(Failure::open_printer_port, devices.prn, ENOENT)},
      {{in, "AUX"}, open_error, advice(Failure::open_serial_port, devices.aux, ENOENT)},
      {{in, dir.file("no/out.plt")}, open_error, advice(Failure::create_output, dir.file("no/out.plt"), ENOENT)},
      {{in, in}, open_error, advice(Failure::output_is_input, in, 0)},
      {{in, "/dev/full"},
       "KMF2LP : Output write error (No space left on device).\n",
       advice(Failure::write_output, "/dev/full", ENOSPC),
       cat("kmf2pl: 0 command lines sent; to go on: kmf2pl ", in, " /dev/full --resume=0\n")},
  };
  // Every row runs twice on the same files, so a failed run must leave them as they were. If the
  // row with the input as its own output emptied the file, its second run and the /dev/full row
  // after it would fail with other messages.
  for (const Case& c : cases) {
    const auto plain = test::run(c.args, devices);
    EXPECT_EQ(plain.status, 1);
    // Compares all of standard error, so a stray line of advice fails here as surely as a missing
    // message.
    EXPECT_EQ(plain.err, cat(BANNER, c.message, c.stop_line)) << c.args[0] << " " << c.args[1];
    // The third argument allows the advice; nothing else differs from the run before.
    const auto advised = test::run(c.args, devices, true);
    EXPECT_EQ(advised.status, 1);
    EXPECT_EQ(advised.err, cat(BANNER, c.message, c.advice, c.stop_line)) << c.args[0] << " " << c.args[1];
  }
  // Nothing is added to a run that succeeds.
  EXPECT_EQ(test::run({in, "NUL"}, devices, true).err, BANNER);
}

// Here the program itself must find out what its standard error is, whereas the test above tells
// the run through an argument. The same failure is run on a terminal and on a pipe, and only the
// terminal may show the advice.
TEST(Advice, OnAProgramWhoseStandardErrorIsATerminal) {
  TempDir dir;
  const std::string missing = dir.file("missing.kmf");
  test::TerminalRun run({missing, "NUL"});
  // A terminal changes what is printed, not the exit status, which is 1 as in the other failing
  // runs.
  EXPECT_EQ(run.finish(), 1);
  std::string expected = cat(BANNER, "KMF file open error.\n", advice(Failure::open_input, missing, ENOENT));
  // The terminal turns each line feed into CR LF.
  for (size_t at = expected.find('\n'); at != std::string::npos; at = expected.find('\n', at + 2)) {
    // The insertion moves the line feed to at + 1, which is why the search goes on from at + 2;
    // from at + 1 it would find the same line feed again and never end. With "ab\n" the feed is at
    // 2, then CR stands at 2 and LF at 3, and the search resumes at 4.
    expected.insert(at, "\r");
  }
  EXPECT_EQ(run.err(), expected);
  // On a pipe, the message alone.
  EXPECT_EQ(test::run_program({missing, "NUL"}).err, cat(BANNER, "KMF file open error.\n"));
}

}  // namespace
}  // namespace kmf2pl
