/*
 * Builds the one line a person reads after a failure: program name, path, the reason, then a
 * remedy where one fits. advice() writes the first three and passes the failure kind, path and
 * errno to hint(), which picks the helper for that stage: device, file creation, write or input.
 * Each helper tests errno values in order and returns an empty string when it has nothing to
 * suggest, and advice() then leaves out the semicolon. No state is kept; the port tests look only
 * at how the path is spelled, not at the file system.
 */
#include "program/advice.h"

#include <cerrno>
#include <cstring>

namespace kmf2pl {
namespace {

// substr stops at the end of text, so a path shorter than the prefix compares unequal instead of
// being read past its end.
bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool is_serial_port(std::string_view path) { return starts_with(path, "/dev/tty"); }
bool is_printer_port(std::string_view path) { return starts_with(path, "/dev/lp") || starts_with(path, "/dev/usb/lp"); }

// The folder a path names its file in: "." for a bare name.
std::string folder_of(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // The root's own slash is kept: "/a.plt" gives "/", where cutting at the slash would leave an
  // empty name. "out/a.plt" gives "out".
  return std::string(slash == 0 ? path.substr(0, 1) : path.substr(0, slash));
}

// What the ports' names are on this kind of machine, for a plotter that is
// not where PRN or AUX look.
constexpr std::string_view USB_PRINTER = "for a USB printer cable /dev/usb/lp0";
constexpr std::string_view USB_SERIAL = "for a USB serial adapter /dev/ttyUSB0 or /dev/ttyACM0";

std::string join_group(std::string_view path) {
  if (is_serial_port(path)) {
    return "serial ports belong to the group dialout (printer ports to lp): "
           "sudo usermod -aG dialout $USER, then log in again";
  }
  if (is_printer_port(path)) {
    return "printer ports belong to the group lp (serial ports to dialout): "
           "sudo usermod -aG lp $USER, then log in again";
  }
  // A path spelled otherwise, such as a link to a port, gives no clue to its group, so the user is
  // told how to look it up.
  return "ls -l " + std::string(path) + " shows the group that may write to it: join it (sudo usermod -aG GROUP $USER), " +
         "then log in again";
}

bool no_permission(int error) { return error == EACCES || error == EPERM; }
bool nothing_there(int error) { return error == ENOENT || error == ENXIO || error == ENODEV || error == EIO; }
bool disk_full(int error) { return error == ENOSPC || error == EDQUOT; }

constexpr std::string_view BUSY = "another program has the device open: end it, then plot again";
constexpr std::string_view FULL = "the disk is full: make room, then plot again";

std::string device_hint(Failure what, std::string_view path, int error) {
  // Permission comes first, as it has a remedy whichever way the device was named. An errno
  // outside these three groups gets no hint.
  if (no_permission(error)) return join_group(path);
  if (error == EBUSY) return std::string(BUSY);
  if (!nothing_there(error)) return {};
  switch (what) {
    case Failure::open_printer_port:
      return "no printer port answers there: name the plotter's port as the output, " + std::string(USB_PRINTER) +
             ", " + std::string(USB_SERIAL);
    case Failure::open_serial_port:
      return "no serial port answers there: name the plotter's port as the output, " + std::string(USB_SERIAL) +
             ", " + std::string(USB_PRINTER);
    // Failure::open_device lands here: the user chose the path, so other port names are not
    // offered.
    default:
      return "nothing answers there: check that the cable is plugged in and the plotter is on";
  }
}

std::string create_hint(std::string_view path, int error) {
  // Only an existing device is opened as one; a name under /dev that is
  // none is a port that is not there (creating files there is for root).
  if (starts_with(path, "/dev/") && (error == ENOENT || no_permission(error) || error == EROFS)) {
    return "there is no such device: check that the cable is plugged in; "
           "ls /dev/ttyUSB* /dev/ttyACM* /dev/usb/lp* lists the ports there are";
  }
  const std::string folder = folder_of(path);
  // ENOENT while creating a file points to its folder, not the file: for "plots/a.plt" the advice
  // is to create plots.
  if (error == ENOENT) return "the folder " + folder + " does not exist: create it (mkdir -p " + folder + ") or name another";
  if (error == ENOTDIR) return "a part of " + folder + " is a file, not a folder";
  if (no_permission(error)) return "the file or the folder " + folder + " is not writable for you: name a file in a folder of yours";
  if (error == EISDIR) return "it is a folder: name a file inside it";
  if (error == EROFS) return "the disk is mounted read-only: name a file on another";
  if (disk_full(error)) return std::string(FULL);
  return {};
}

std::string write_hint(std::string_view path, int error) {
  const bool device = starts_with(path, "/dev/");
  if (device && nothing_there(error)) {
    return "the device went away: check the cable and that the plotter is on, then plot again";
  }
  if (error == EPIPE) return "the program reading the output ended before the plot did";
  if (error == EFBIG) return "the file reached this session's size limit (ulimit -f)";
  // ENOSPC or EDQUOT from a device would not mean that a disk is full, so this advice is for files
  // only.
  if (!device && disk_full(error)) return std::string(FULL);
  return {};
}

std::string input_hint(std::string_view path, int error) {
  if (error == ENOENT) {
    return starts_with(path, "/") ? "check the name and the folder"
                                  : "check the name; it is looked for in the current folder";
  }
  if (error == EISDIR) return "name a KMF file inside it";
  if (no_permission(error)) return "the file is not readable for you";
  return {};
}

// What to do about an error of the system's, where there is something.
std::string hint(Failure what, std::string_view path, int error) {
  switch (what) {
    case Failure::open_input:
      return input_hint(path, error);
    case Failure::open_printer_port:
    case Failure::open_serial_port:
    case Failure::open_device:
      return device_hint(what, path, error);
    case Failure::create_output:
      return create_hint(path, error);
    case Failure::write_output:
      return write_hint(path, error);
    // read_input has no remedy of its own; input_header and output_is_input are worded by advice()
    // and do not get here.
    default:
      return {};
  }
}

}  // namespace

std::string advice(Failure what, std::string_view path, int error) {
  std::string text = "kmf2pl: " + std::string(path) + ": ";
  if (what == Failure::input_header) {
    text += "not a KMF file; its first line must be \" Kestro KMF file\" (beginning with a space)";
  } else if (what == Failure::output_is_input) {
    text += "the output is the input file itself; name another output";
  } else {
    // With error 0 the reason is "failed", and no helper matches 0, so no hint follows it.
    text += error != 0 ? std::strerror(error) : "failed";
    const std::string what_to_do = hint(what, path, error);
    if (!what_to_do.empty()) text += "; " + what_to_do;
  }
  return text + "\n";
}

}  // namespace kmf2pl
