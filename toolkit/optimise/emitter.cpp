/*
 * Keeps a model of the plotter (attributes held, pen position, pen up or down) and compares each
 * item with it before writing. Output gathers in out_ and goes to the sink in blocks, so finish()
 * has to come last to deliver the rest. A D line may stay open from one stroke to the next;
 * whatever writes another command must call close_line() first.
 */
#include "emitter.h"

#include <cstdlib>

#include "command_text.h"

namespace dxygl::optimise {
namespace {

// Lines are handed to the sink in blocks of about this size.
constexpr size_t HAND_OVER_BYTES = 1 << 20;
// The largest offset, either way, that goes into an R line.
constexpr int64_t NUMBER_LIMIT = 32767;

// Length of the number as written, minus sign included: -120 gives 4.
size_t digits(int64_t v) {
  size_t n = v < 0 ? 2 : 1;
  for (v = std::abs(v); v >= 10; v /= 10) ++n;
  return n;
}

}  // namespace

Emitter::Emitter(const StateTables& tables, ByteSink& sink, Options options)
    : tables_(tables), sink_(sink), options_(options) {}

void Emitter::close_line() {
  if (open_points_ == 0) return;
  out_ += LINE_END;
  open_points_ = 0;
}

void Emitter::send(std::string_view lines) {
  close_line();
  out_ += lines;
}

void Emitter::hand_over_if_large() {
  // An open D line holds the block back, so out_ can outgrow the block size during a long joined
  // path.
  if (open_points_ != 0 || out_.size() < HAND_OVER_BYTES) return;
  sink_.write(out_);
  out_.clear();
}

void Emitter::finish() {
  close_line();
  if (!out_.empty()) sink_.write(out_);
  out_.clear();
}

void Emitter::set_number(char letter, int32_t wanted, int32_t& known) {
  if (wanted == known) return;
  close_line();
  append_number_line(out_, letter, wanted);
  known = wanted;
}

void Emitter::set_text(std::string_view command, const DecimalTable& table, uint32_t wanted, uint32_t& known) {
  if (wanted == known) return;
  close_line();
  out_ += command;
  append_line(out_, table.text(wanted));
  known = wanted;
}

// Brings the plotter to the wanted attributes. A new pen counts as raised, so the stroke after it
// gets a move instead of joining the path before.
void Emitter::select(const AttributeSet& wanted, bool prints) {
  // The pen found in the plotter cannot be asked for; the items drawn with
  // it come before the first "J".
  if (wanted.pen != known_.pen && wanted.pen != PEN_AS_FOUND) {
    close_line();
    append_number_line(out_, 'J', wanted.pen);
    known_.pen = wanted.pen;
    pen_down_ = false;
  }
  set_number('L', wanted.line_type, known_.line_type);
  set_number('B', wanted.line_scale, known_.line_scale);
  // Text attributes wait until something is printed; until then known_ keeps the old values and
  // the difference stays pending.
  if (!prints) return;
  set_text("S", tables_.char_sizes, wanted.char_size, known_.char_size);
  set_number('Q', wanted.direction, known_.direction);
  set_text("^SL", tables_.slants, wanted.slant, known_.slant);
}

// Writes nothing when the pen is already raised at p; a pen that is down there still gets its
// move.
void Emitter::move_to(StepPoint p) {
  if (pos_known_ && pos_ == p && !pen_down_) return;
  close_line();
  const int64_t dx = static_cast<int64_t>(p.x) - pos_.x;
  const int64_t dy = static_cast<int64_t>(p.y) - pos_.y;
  // From 12000,8000 to 12050,8000, "R50,0" has 3 digits against 9 and wins; a tie goes to "M". An
  // offset means nothing from an unknown position, so that case takes "M" too.
  const bool relative = options_.relative_moves && pos_known_ && std::abs(dx) <= NUMBER_LIMIT &&
                        std::abs(dy) <= NUMBER_LIMIT && digits(dx) + digits(dy) < digits(p.x) + digits(p.y);
  if (relative) {
    append_point_line(out_, 'R', {static_cast<int32_t>(dx), static_cast<int32_t>(dy)});
  } else {
    append_point_line(out_, 'M', p);
  }
  pos_ = p;
  pos_known_ = true;
  pen_down_ = false;
}

// Starts at 1 because the pen already stands on the first point; reversed, three points are
// visited as 1, 0. The last line is left open for a joining stroke to continue.
void Emitter::draw_points(const StepPoint* points, size_t count, bool reversed) {
  for (size_t i = 1; i < count; ++i) {
    const StepPoint p = reversed ? points[count - 1 - i] : points[i];
    if (open_points_ == 0 || open_points_ == MAX_POINTS_PER_LINE) {
      close_line();
      out_ += 'D';
    } else {
      out_ += ',';
    }
    append_number(out_, p.x);
    out_ += ',';
    append_number(out_, p.y);
    ++open_points_;
  }
}

void Emitter::draw(const Batch& batch, const Item& item, bool reversed) {
  const AttributeSet& wanted = tables_.attributes[item.attributes];
  if (item.kind == ItemKind::stroke) {
    select(wanted, false);
    const StepPoint first = reversed ? item.end : item.start;
    // Tested after select(), which may have raised the pen. Both the path and the new stroke must
    // be solid.
    const bool joins = pen_down_ && path_solid_ && wanted.line_type == 0 && pos_known_ && pos_ == first;
    if (!joins) move_to(first);
    draw_points(batch.stroke_points(item), item.size, reversed);
    pos_ = reversed ? item.start : item.end;
    pen_down_ = true;
    path_solid_ = wanted.line_type == 0;
  } else {
    select(wanted, item.has(item_flag::PRINTS));
    if (!item.has(item_flag::NEEDS_NO_MOVE)) move_to(item.start);
    send(batch.lines(item));
    pos_ = item.end;
    // An end off the grid leaves pos_ only approximate, which forces the next move to be written,
    // and as "M".
    pos_known_ = !item.has(item_flag::END_OFF_GRID);
    pen_down_ = false;
  }
  hand_over_if_large();
}

void Emitter::keep(const Batch& batch, const Item& item) {
  switch (item.kind) {
    case ItemKind::barrier:
      // A barrier gets its text attributes too, whatever it holds. known_ and pos_ still describe
      // the state before its lines until a barrier_exit replaces them.
      select(tables_.attributes[item.attributes], true);
      if (!item.has(item_flag::NEEDS_NO_MOVE)) move_to(item.start);
      send(batch.lines(item));
      pen_down_ = false;
      break;
    case ItemKind::barrier_exit:
      // Writes nothing: only the model is brought up to date.
      known_ = tables_.attributes[item.attributes];
      pos_ = item.end;
      pos_known_ = !item.has(item_flag::END_OFF_GRID);
      break;
    case ItemKind::plot_start: {
      send(batch.lines(item));
      const int16_t pen = known_.pen;
      // The attributes fall back to their defaults, but the pen in the carriage stays as it was.
      known_ = AttributeSet{};
      known_.pen = pen;
      pen_down_ = false;
      // Whether an initialisation moves the pen differs from plotter to
      // plotter: each plot's first item gets its move.
      pos_known_ = false;
      break;
    }
    case ItemKind::park:
      if (item.has(item_flag::HOME)) {
        send("H\r\n");
        pos_ = {0, 0};
        pos_known_ = true;
        pen_down_ = false;
      } else {
        move_to(item.end);
      }
      break;
    case ItemKind::stroke:
    case ItemKind::mark:
      draw(batch, item, false);
      // Returns at once, as draw() hands over by itself.
      return;
  }
  hand_over_if_large();
}

}  // namespace dxygl::optimise
