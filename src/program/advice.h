// The line of advice that follows a failure message when a person reads
// standard error at a terminal: the file or device, the system's reason, and
// what to do where there is something to do.  Plain functions of what
// failed, the path and the errno; the run decides whether they are shown.
#pragma once

#include <string>
#include <string_view>

namespace kmf2pl {

enum class Failure {
  open_input,         // the input could not be opened (EISDIR: it is a folder)
  input_header,       // the input's first line is not the header
  read_input,         // reading the input failed part way
  open_printer_port,  // PRN: its device could not be opened
  open_serial_port,   // AUX: its device could not be opened
  open_device,        // a device named as the output could not be opened
  create_output,      // an output file could not be created or opened
  output_is_input,    // the output names the input file
  write_output,       // a write to the output failed
};

// "kmf2pl: /dev/ttyS0: Permission denied; serial ports belong to ...\n".
// error is an errno value, 0 where the system gave none.
std::string advice(Failure what, std::string_view path, int error);

}  // namespace kmf2pl
