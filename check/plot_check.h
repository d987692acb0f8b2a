// Findings that depend on the plot as it goes: the order of the records
// (I before, E at the end, F before text, M before relative moves and
// text), white fills that send nothing, and plotter coordinates that the
// number rule wraps at 16 bits.
#pragma once

#include <cstdint>

#include "check/findings.h"
#include "conversion/conversion.h"

namespace kmf2pl::check {

class PlotCheck {
 public:
  explicit PlotCheck(Findings& findings) : findings_(findings) {}

  // A record before the conversion handles it, and after.
  void before(const MetaRecord& record, int64_t line_number, const Conversion& cx);
  void after(const MetaRecord& record, int64_t line_number, const Conversion& cx);
  // The end of the input; last_line is the number of its last line.
  void end(int64_t last_line, bool anything_sent);

 private:
  void check_order(const MetaRecord& record, int64_t line_number);

  Findings& findings_;
  bool started_ = false;
  bool ended_ = false;
  int64_t end_line_ = 0;  // the E record's line, while no record followed it
  bool before_start_reported_ = false;
  bool font_set_ = false;
  bool font_reported_ = false;
  bool point_set_ = false;
  bool point_reported_ = false;
};

}  // namespace kmf2pl::check
