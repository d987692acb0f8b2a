// The optimiser: reads a DXY-GL stream, puts what it draws in an order that
// cuts the raised travel and the pen changes, and writes it back without the
// commands that change nothing.  What is drawn stays the same, mark for mark.
//
//   runs  within each run of items drawn with one pen, the items are put in
//         a short order; the order of the runs, and so of the colours, stays
//   pens  each pen's items of one plot (from one "^IN" to the next) are
//         drawn together, one pen change per pen, in the order of first use
//         or in the order given (a drawing before the stream's first move
//         stays first, and its pen with it)
//
// Nothing moves across a plot start or a line the optimiser does not know.
// The output is the same every time for the same input and options.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "emitter.h"
#include "meter.h"
#include "model.h"
#include "stream_parser.h"
#include "tour.h"

namespace dxygl::optimise {

enum class OptimiseMode : uint8_t { runs, pens };

inline constexpr uint64_t MEBIBYTE = uint64_t{1} << 20;
inline constexpr uint64_t DEFAULT_MEMORY_BUDGET = 256 * MEBIBYTE;
// pens mode: a stretch of at least this many items has each pen's tour
// start where the stretch starts, not where the pen before ended, so that
// the tours can be worked out at once.  One longer move to each pen's first
// item is nothing beside the travel between so many items; a smaller
// drawing keeps its pens' tours one after the other.
inline constexpr size_t TOURS_AT_ONCE_FROM = 100000;

struct OptimiseOptions {
  OptimiseMode mode = OptimiseMode::runs;
  // pens: these pens first, in this order; the others after them in the
  // order of first use.  A drawing before the stream's first move cannot
  // move: its pen goes before these.
  std::vector<int> pen_order;
  // What the optimiser may hold at once: the items it has read and what
  // ordering them needs.
  uint64_t memory_budget = DEFAULT_MEMORY_BUDGET;
  TourOptions tour;
  Emitter::Options emit;
  // Threads that work out tours at once (pens mode, a large plot): 0 for
  // one a processor.  The output is the same whatever the number.
  unsigned threads = 0;
  // Named in the message that refuses a plot beyond the budget.
  std::string budget_option = "--optimize-memory";
  // Whether savings() has figures: the module's plotter meters the stream
  // read and the one written.  A caller that measures both streams with a
  // model of its own leaves this off and saves the work.
  bool measure = true;
};

class StreamOptimiser {
 public:
  StreamOptimiser(OptimiseOptions options, ByteSink& out);

  // Bytes of the stream, in pieces of any size.  False once the optimiser
  // has failed (see error()); it then takes nothing more.
  bool feed(std::string_view bytes);
  // One line without its CR LF.
  bool feed_line(std::string_view line, bool terminated = true);
  // The stream has ended: writes what is held.
  bool finish();

  // Why it failed: the memory budget would be exceeded.  Nothing of the
  // stretch that did not fit has been written.
  const std::string& error() const { return error_; }
  // The figures of the stream read and of the stream written so far; all
  // naught unless measured.
  Savings savings() const;

 private:
  // Hands the bytes on and, when measured, has them metered.
  class MeteredSink : public ByteSink {
   public:
    MeteredSink(ByteSink& out, bool measure) : meter(measure ? std::make_unique<MeterThread>() : nullptr), out_(out) {}
    void write(std::string_view bytes) override {
      out_.write(bytes);
      if (meter != nullptr) meter->bytes(bytes);
    }
    std::unique_ptr<MeterThread> meter;  // none: not measured

   private:
    ByteSink& out_;
  };

  void cut(int64_t next_line);
  void draw_batch();
  // lead (pens mode): this pen's items first.
  void draw_stretch(size_t lo, size_t hi, std::optional<int16_t> lead);
  void draw_group(const std::vector<uint32_t>& group);
  void draw_groups_at_once(const std::vector<std::vector<uint32_t>>& groups);
  std::vector<ToOrder> to_order(const std::vector<uint32_t>& group);
  uint32_t look_of(const Item& item);
  bool over_budget();

  OptimiseOptions options_;
  StateTables tables_;
  StreamParser parser_;
  Batch batch_;
  MeteredSink sink_;
  Emitter emitter_;
  StreamMeter read_meter_;
  uint64_t work_pool_;  // what is left of options_.tour.work_pool
  // The look of each attribute set (ToOrder), for strokes and for prints.
  std::vector<uint32_t> looks_[2];
  std::string partial_;  // feed(): a line not yet ended
  int64_t line_number_ = 0;
  int64_t batch_first_line_ = 1;
  std::string error_;
  bool finished_ = false;
};

// The whole stream at once.  False when the budget does not allow it
// (error says why); out then holds the stretches written before.
bool optimise_stream(std::string_view stream, const OptimiseOptions& options, std::string& out,
                     Savings* savings = nullptr, std::string* error = nullptr);

// The bytes the optimiser needs for a batch of this many items, points and
// line bytes.
uint64_t batch_memory(uint64_t items, uint64_t points, uint64_t line_bytes);

}  // namespace dxygl::optimise
