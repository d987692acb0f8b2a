#include "stream_parser.h"

#include <cmath>

#include "command_text.h"

namespace dxygl::optimise {
namespace {

// Rounding for the travel stays clear of overflow within this.
constexpr double GRID_LIMIT = 1 << 30;
// What "M" can reach.  A position beyond (a relative move past the 16-bit
// range, the rim of a circle near it) counts as unknown: no move of the
// optimiser's could return to it.
constexpr double MOVE_MIN = -32768;
constexpr double MOVE_MAX = 32767;

bool whole_step(double v) { return v == std::floor(v) && v >= MOVE_MIN && v <= MOVE_MAX; }

int32_t nearest_step(double v) {
  if (!(v > -GRID_LIMIT)) return static_cast<int32_t>(-GRID_LIMIT);  // also NaN
  if (v > GRID_LIMIT) return static_cast<int32_t>(GRID_LIMIT);
  return static_cast<int32_t>(std::llround(v));
}

StepPoint step_of(PenPoint p) { return {nearest_step(p.x), nearest_step(p.y)}; }

StepPoint pair_at(const std::vector<int32_t>& n, size_t i) { return {n[i], n[i + 1]}; }

}  // namespace

StreamParser::StreamParser(StateTables& tables) : tables_(tables) {}

void StreamParser::set_pen(PenPoint p) {
  pen_ = p;
  pen_exact_ = whole_step(p.x) && whole_step(p.y);
}

void StreamParser::lift_at_known_point() {
  pen_down_ = false;
  if (pen_exact_) {
    anchor_ = -1;
    since_anchor_.clear();
  }
}

void StreamParser::end_plot(Batch& batch) {
  if (park_ == Park::none) return;
  Item item;
  item.kind = ItemKind::park;
  item.start = item.end = step_of(pen_);
  item.attributes = state_id();
  if (park_ == Park::home) item.flags = item_flag::HOME;
  batch.items.push_back(item);
  park_ = Park::none;
}

// The lines that set what the plotter draws with; false for the others.
bool StreamParser::set_attribute() {
  const auto& n = command_.numbers;
  switch (command_.kind) {
    case LineKind::select_pen:
      changed_pen_ = n[0] != state_.pen;
      state_.pen = static_cast<int16_t>(n[0]);
      // Taking up a pen lifts it.
      lift_at_known_point();
      return true;
    case LineKind::line_type:
      state_.line_type = n[0];
      return true;
    case LineKind::line_scale:
      state_.line_scale = n[0];
      return true;
    case LineKind::char_size:
      state_.char_size = tables_.char_sizes.id(command_.value, command_.argument);
      return true;
    case LineKind::direction:
      state_.direction = n[0];
      return true;
    case LineKind::slant:
      state_.slant = tables_.slants.id(command_.value, command_.argument.empty() ? "0" : command_.argument);
      return true;
    default:
      return false;
  }
}

Item& StreamParser::push_lines(Batch& batch, ItemKind kind, uint8_t flags, StepPoint start, std::string_view text,
                               bool terminated) {
  Item item;
  item.kind = kind;
  item.flags = flags;
  item.start = item.end = start;
  item.data = static_cast<uint32_t>(batch.bytes.size());
  append_line(batch.bytes, text, terminated);
  item.size = static_cast<uint32_t>(batch.bytes.size() - item.data);
  item.attributes = state_id();
  batch.items.push_back(item);
  return batch.items.back();
}

void StreamParser::start_plot(Batch& batch, std::string_view text) {
  end_plot(batch);
  // "^IN" restores everything but the pen held and where it stands.
  const int16_t pen = state_.pen;
  state_ = AttributeSet{};
  state_.pen = pen;
  push_lines(batch, ItemKind::plot_start, 0, step_of(pen_), text, true);
}

void StreamParser::line(std::string_view text, bool terminated, Batch& batch) {
  changed_pen_ = false;
  read_command_line(text, command_);
  if (!terminated) command_.kind = LineKind::unknown;
  // Attribute lines and plot starts are kept for the anchor, should a line
  // bound to it follow.
  if (set_attribute()) {
    if (anchor_ >= 0) append_line(since_anchor_, text, terminated);
    return;
  }
  switch (command_.kind) {
    case LineKind::initialise:
      start_plot(batch, text);
      if (anchor_ >= 0) append_line(since_anchor_, text, terminated);
      lift_at_known_point();
      return;
    case LineKind::move:
      move(command_, false, batch, text, terminated);
      return;
    case LineKind::home:
      set_pen({0, 0});
      pen_down_ = false;
      anchor_ = -1;
      since_anchor_.clear();
      park_ = Park::home;
      return;
    case LineKind::draw:
      draw(batch, text, terminated);
      return;
    case LineKind::circle:
      new_circle(batch, text, terminated);
      return;
    case LineKind::relative_move:
      if (pen_exact_) {
        move(command_, true, batch, text, terminated);
        return;
      }
      break;
    case LineKind::print:
      if (pen_exact_) {
        new_print(batch, text, terminated);
        return;
      }
      break;
    case LineKind::empty:
      return;
    default:
      break;
  }
  // From where the pen lies between steps, or a line the model does not know.
  bound_line(batch, text, terminated);
}

void StreamParser::move(const CommandLine& c, bool relative, Batch& batch, std::string_view text,
                        bool terminated) {
  PenPoint p = pen_;
  for (size_t i = 0; i + 1 < c.numbers.size(); i += 2) {
    const double x = c.numbers[i];
    const double y = c.numbers[i + 1];
    p = relative ? PenPoint{p.x + x, p.y + y} : PenPoint{x, y};
  }
  if (!whole_step(p.x) || !whole_step(p.y)) {
    // A relative move beyond what "M" can reach: a mark that starts where
    // the pen is, for what the stream draws from there to join.
    push_lines(batch, ItemKind::mark, 0, step_of(pen_), text, terminated);
    set_pen(p);
    anchor_if_off_grid(batch);
    return;
  }
  set_pen(p);
  pen_down_ = false;
  anchor_ = -1;
  since_anchor_.clear();
  park_ = Park::move;
}

void StreamParser::draw(Batch& batch, std::string_view text, bool terminated) {
  if (pen_down_ && anchor_ >= 0 && batch.items[anchor_].kind == ItemKind::stroke) {
    Item& stroke = batch.items[anchor_];
    const AttributeSet& was = tables_.attributes[stroke.attributes];
    if (was.line_type == state_.line_type && was.line_scale == state_.line_scale) {
      for (size_t i = 0; i + 1 < command_.numbers.size(); i += 2) batch.points.push_back(pair_at(command_.numbers, i));
      stroke.size = static_cast<uint32_t>(batch.points.size() - stroke.data);
      stroke.end = batch.points.back();
      set_pen({static_cast<double>(stroke.end.x), static_cast<double>(stroke.end.y)});
      since_anchor_.clear();
      return;
    }
    // Another line type or scale starts its pattern afresh where it is
    // taken up, as it does after a lift: the path goes on as a stroke of
    // its own.
    new_stroke(batch);
    return;
  }
  if (pen_down_ || !pen_exact_) {
    bound_line(batch, text, terminated);
    return;
  }
  new_stroke(batch);
}

void StreamParser::new_stroke(Batch& batch) {
  Item item;
  item.kind = ItemKind::stroke;
  item.start = step_of(pen_);
  item.data = static_cast<uint32_t>(batch.points.size());
  batch.points.push_back(item.start);
  for (size_t i = 0; i + 1 < command_.numbers.size(); i += 2) batch.points.push_back(pair_at(command_.numbers, i));
  item.size = static_cast<uint32_t>(batch.points.size() - item.data);
  item.end = batch.points.back();
  item.attributes = state_id();
  anchor_ = static_cast<int64_t>(batch.items.size());
  batch.items.push_back(item);
  since_anchor_.clear();
  pen_down_ = true;
  set_pen({static_cast<double>(item.end.x), static_cast<double>(item.end.y)});
  park_ = Park::none;
}

void StreamParser::anchor_if_off_grid(Batch& batch) {
  Item& item = batch.items.back();
  item.end = step_of(pen_);
  if (!pen_exact_) item.flags |= item_flag::END_OFF_GRID;
  anchor_ = pen_exact_ ? -1 : static_cast<int64_t>(batch.items.size() - 1);
  since_anchor_.clear();
  pen_down_ = false;
  park_ = Park::none;
}

void StreamParser::new_circle(Batch& batch, std::string_view text, bool terminated) {
  const CircleChords chords(command_.numbers.data(), command_.numbers.size());
  push_lines(batch, ItemKind::mark, item_flag::NEEDS_NO_MOVE, step_of(chords.first()), text, terminated);
  set_pen(chords.last());
  anchor_if_off_grid(batch);
}

void StreamParser::new_print(Batch& batch, std::string_view text, bool terminated) {
  push_lines(batch, ItemKind::mark, item_flag::PRINTS, step_of(pen_), text, terminated);
  follow_motion();
  anchor_if_off_grid(batch);
}

void StreamParser::new_barrier(Batch& batch, std::string_view text, bool terminated) {
  anchor_ = static_cast<int64_t>(batch.items.size());
  // Not placed yet: from where the pen was found.
  const uint8_t flags = pen_exact_ ? 0 : static_cast<uint8_t>(item_flag::NEEDS_NO_MOVE | item_flag::UNPLACED);
  push_lines(batch, ItemKind::barrier, flags, step_of(pen_), text, terminated);
  batch.items.push_back(Item{});
  follow_motion();
  settle_bound(batch);
}

void StreamParser::bound_line(Batch& batch, std::string_view text, bool terminated) {
  if (anchor_ < 0) {
    // Before the first move: kept where it is.
    new_barrier(batch, text, terminated);
    return;
  }
  const size_t at = static_cast<size_t>(anchor_);
  const LineKind kind = command_.kind;
  const bool glue = batch.items[at].kind == ItemKind::mark && since_anchor_.empty() &&
                    (kind == LineKind::draw || kind == LineKind::relative_move || kind == LineKind::print);
  if (!glue) {
    if (batch.items[at].kind == ItemKind::barrier) {
      batch.bytes.resize(batch.items[at].data + batch.items[at].size);
      batch.items.resize(at + 2);
    } else {
      absorb_into_barrier(batch);
    }
    batch.bytes += since_anchor_;
  }
  append_line(batch.bytes, text, terminated);
  Item& item = batch.items[at];
  item.size = static_cast<uint32_t>(batch.bytes.size() - item.data);
  if (kind == LineKind::print && item.kind == ItemKind::mark) item.flags |= item_flag::PRINTS;
  follow_motion();
  settle_bound(batch);
}

void StreamParser::absorb_into_barrier(Batch& batch) {
  const size_t at = static_cast<size_t>(anchor_);
  Item& item = batch.items[at];
  if (item.kind == ItemKind::stroke) {
    // The path in progress, written out again; its points were the last.
    const StepPoint* points = batch.stroke_points(item);
    std::string lines;
    append_point_line(lines, 'M', points[0]);
    append_draw_lines(lines, points + 1, item.size - 1);
    batch.points.resize(item.data);
    item.data = static_cast<uint32_t>(batch.bytes.size());
    item.size = static_cast<uint32_t>(lines.size());
    batch.bytes += lines;
    item.flags |= item_flag::NEEDS_NO_MOVE;
  } else {
    // Drops the lines of the plot starts after it: since_anchor_ holds them.
    batch.bytes.resize(item.data + item.size);
  }
  item.kind = ItemKind::barrier;
  batch.items.resize(at + 1);
  batch.items.push_back(Item{});
}

void StreamParser::follow_motion() {
  const auto& n = command_.numbers;
  switch (command_.kind) {
    case LineKind::draw:
      set_pen({static_cast<double>(n[n.size() - 2]), static_cast<double>(n.back())});
      pen_down_ = true;
      return;
    case LineKind::relative_move: {
      // From where the pen is not known exactly, it is not known after.
      PenPoint p = pen_;
      for (size_t i = 0; i + 1 < n.size(); i += 2) p = {p.x + n[i], p.y + n[i + 1]};
      set_pen(p);
      pen_exact_ = false;
      break;
    }
    case LineKind::print: {
      const TextFrame frame = TextFrame::of(tables_.char_sizes.value(state_.char_size), state_.direction,
                                            tables_.slants.value(state_.slant));
      PenPoint origin = pen_;
      for_each_printed_char(command_.argument, [&](PrintedChar) { origin = frame.next_cell(origin); });
      set_pen(origin);
      // Where a print leaves the pen depends on the plotter's own font; the
      // converter always moves before the next print, and so does the model.
      pen_exact_ = false;
      break;
    }
    default:
      // Where a line the model does not know leaves the pen, it cannot tell.
      pen_exact_ = false;
      break;
  }
  pen_down_ = false;
}

void StreamParser::settle_bound(Batch& batch) {
  const size_t at = static_cast<size_t>(anchor_);
  Item& item = batch.items[at];
  item.end = step_of(pen_);
  item.flags = static_cast<uint8_t>(pen_exact_ ? item.flags & ~item_flag::END_OFF_GRID
                                               : item.flags | item_flag::END_OFF_GRID);
  if (item.kind == ItemKind::barrier) {
    Item& exit = batch.items[at + 1];
    exit.kind = ItemKind::barrier_exit;
    exit.start = exit.end = item.end;
    exit.flags = item.flags & item_flag::END_OFF_GRID;
    exit.attributes = state_id();
  }
  since_anchor_.clear();
  if (pen_exact_ && !pen_down_) anchor_ = -1;
  park_ = Park::none;
}

}  // namespace dxygl::optimise
