#include "sinks/svg.h"

#include <charconv>
#include <cmath>

#include "base/number_text.h"
#include "base/units.h"

namespace dxygl {
namespace {

// A dot is drawn as a stroke this far either side of its point: every
// viewer gives that its round caps, a disc of the pen's width, while some
// leave out the caps of a stroke of no length.
constexpr double DOT_HALF_STEPS = 0.5;

void append_mm(std::string& out, double mm) { append_number(out, mm, 3); }
// A tenth of a step is 2.5 micrometres, far below what a pen shows.
constexpr int STEP_DECIMALS = 1;
void append_steps(std::string& out, double steps) { append_number(out, steps, STEP_DECIMALS); }

// "M" or "L" and the point: written whole into a buffer of its own and
// appended at once, since path data is most of the document.
void append_point(std::string& out, char op, Point p) {
  char text[2 + 2 * MAX_NUMBER_CHARS];
  char* end = text;
  *end++ = op;
  end = put_number(end, p.x, STEP_DECIMALS);
  *end++ = ' ';
  end = put_number(end, p.y, STEP_DECIMALS);
  out.append(text, static_cast<size_t>(end - text));
}

size_t outline_points(const OutlineGlyph& glyph) {
  size_t n = 0;
  for (const Contour& contour : glyph.contours) n += contour.size();
  return n;
}

// A glyph's points are written in whole tenths of a step, each after the
// first of its contour relative to the one before ("M1200 3400l2.5 -1 ..."),
// which halves the path data of a kanji; points that fall on the one
// before are left out, so no error adds up along a contour.
struct Tenths {
  long long x, y;
  bool operator==(const Tenths&) const = default;
};
Tenths tenths(Point p) { return {std::llround(p.x * 10), std::llround(p.y * 10)}; }

// Writes whole tenths as a decimal number ("-2.5", "40") at out; returns
// the end of what it wrote.
char* put_tenths(char* out, long long v) {
  const unsigned long long magnitude = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : v;
  if (v < 0) *out++ = '-';
  out = std::to_chars(out, out + 20, magnitude / 10).ptr;
  if (magnitude % 10 != 0) {
    *out++ = '.';
    *out++ = static_cast<char>('0' + magnitude % 10);
  }
  return out;
}

void append_contour(std::string& out, const Contour& contour, const OutlinePlacement& placement) {
  // An op and two numbers, written whole and appended at once as
  // append_point does.
  char text[2 + 2 * (1 + 20 + 2)];
  Tenths first{};
  Tenths last{};
  for (size_t i = 0; i < contour.size(); ++i) {
    const Point p = placement.at(contour[i]);
    const Tenths now = tenths(p);
    char* end = text;
    if (i == 0) {
      first = now;
      *end++ = 'M';
      end = put_tenths(end, now.x);
      *end++ = ' ';
      end = put_tenths(end, now.y);
      *end++ = 'l';
    } else if (now == last || (i + 1 == contour.size() && now == first)) {
      continue;
    } else {
      if (out.back() != 'l') *end++ = ' ';
      end = put_tenths(end, now.x - last.x);
      *end++ = ' ';
      end = put_tenths(end, now.y - last.y);
    }
    out.append(text, static_cast<size_t>(end - text));
    last = now;
  }
  if (out.back() == 'l') out.pop_back();  // a contour of one point
  out += 'z';
}

}  // namespace

SvgWriter::SvgWriter(SheetView view) : view_(std::move(view)) {}

void SvgWriter::open_path(const InkStyle& style) {
  const PenInk& ink = view_.inks[static_cast<size_t>(style.holder)];
  std::string& out = body_.text();
  out += "<path stroke=\"";
  out += ink.colour;
  out += "\" stroke-width=\"";
  append_steps(out, ink.width_mm / MM_PER_STEP);
  const auto pattern = dash_pattern(style.line_type);
  if (!pattern.empty() && style.line_scale > 0) {
    out += "\" stroke-dasharray=\"";
    for (size_t i = 0; i < pattern.size(); ++i) {
      if (i > 0) out += ' ';
      append_steps(out, pattern[i] * style.line_scale * STEPS_PER_LINE_SCALE);
    }
  }
  out += "\" d=\"";
  path_open_ = true;
  kind_ = PathKind::stroke;
  style_ = style;
  path_points_ = 0;
}

void SvgWriter::open_fill(const InkStyle& style) {
  std::string& out = body_.text();
  out += "<path fill=\"";
  out += view_.inks[static_cast<size_t>(style.holder)].colour;
  out += "\" d=\"";
  path_open_ = true;
  kind_ = PathKind::fill;
  style_ = style;
  path_points_ = 0;
}

void SvgWriter::close_path() {
  if (!path_open_) return;
  body_.text() += "\"/>\n";
  path_open_ = false;
  body_.settle();
}

void SvgWriter::stroke_path(const InkStyle& style) {
  if (!path_open_ || kind_ != PathKind::stroke || !(style == style_) || path_points_ >= MAX_POLYLINE_POINTS) {
    close_path();
    open_path(style);
  }
}

void SvgWriter::segment(Point from, Point to, const InkStyle& style) {
  stroke_path(style);
  std::string& out = body_.text();
  if (path_points_ == 0 || from != last_) {
    append_point(out, 'M', from);
    ++path_points_;
  }
  append_point(out, 'L', to);
  ++path_points_;
  last_ = to;
}

void SvgWriter::lower() {
  end_run();
  run_fresh_ = true;
}

void SvgWriter::draw(Point from, Point to, const InkStyle& style) {
  if (!holds_pen(style.holder)) return;
  extent_.draw(from, to, style);
  if (run_fresh_ && from == to && (dot_.draws == 0 || dot_.style == style)) {
    dot_ = {from, style, dot_.draws + 1};
    return;
  }
  // The pen draws on: the draws of no length before are written as any.
  for (; dot_.draws > 0; --dot_.draws) segment(dot_.at, dot_.at, dot_.style);
  run_fresh_ = false;
  segment(from, to, style);
}

// The pen goes up, or down afresh: what it drew since it went down was a dot.
void SvgWriter::end_run() {
  run_fresh_ = false;
  if (dot_.draws == 0) return;
  dot_.draws = 0;
  stroke_path(dot_.style);
  std::string& out = body_.text();
  append_point(out, 'M', {dot_.at.x - DOT_HALF_STEPS, dot_.at.y});
  last_ = {dot_.at.x + DOT_HALF_STEPS, dot_.at.y};
  append_point(out, 'L', last_);
  path_points_ += 2;
}

bool SvgWriter::outline(const Character& c) {
  end_run();
  extent_.outline(c);
  if (!holds_pen(c.style.holder)) return true;
  const size_t points = outline_points(*c.outline);
  if (points == 0) return true;
  // A glyph's contours share one path, so that its holes stay holes.
  if (!path_open_ || kind_ != PathKind::fill || c.style.holder != style_.holder ||
      (path_points_ > 0 && path_points_ + points > MAX_POLYLINE_POINTS)) {
    close_path();
    open_fill(c.style);
  }
  std::string& out = body_.text();
  for (const Contour& contour : c.outline->contours) append_contour(out, contour, c.placement);
  path_points_ += points;
  return true;
}

void SvgWriter::travel(Point from, Point to) {
  end_run();
  if (!view_.travel || from == to) return;
  extent_.travel(from, to);
  std::string& out = travel_.text();
  if (travel_points_ >= MAX_POLYLINE_POINTS) {
    out += "\"/>\n";
    travel_points_ = 0;
    travel_.settle();
  }
  if (travel_points_ == 0) out += "<path d=\"";
  append_point(out, 'M', from);
  append_point(out, 'L', to);
  travel_points_ += 2;
}

namespace {

// The document's start: the sheet in millimetres, y turned down, and the
// paper's white.
std::string document_head(double left, double bottom, double width, double height) {
  const double top = bottom + height;
  std::string head;
  auto attribute = [&head](std::string_view name, double mm, std::string_view unit) {
    head += ' ';
    head += name;
    head += "=\"";
    append_mm(head, mm);
    head += unit;
    head += '"';
  };
  head += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  head += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\"";
  attribute("width", width, "mm");
  attribute("height", height, "mm");
  head += " viewBox=\"";
  for (const double v : {left, -top, width}) {
    append_mm(head, v);
    head += ' ';
  }
  append_mm(head, height);
  head += "\">\n<rect";
  attribute("x", left, "");
  attribute("y", -top, "");
  attribute("width", width, "");
  attribute("height", height, "");
  head += " fill=\"";
  head += SHEET_COLOUR;
  head += "\"/>\n";
  return head;
}

// The start of a group drawn in plotter steps, y up; its tag left open.
std::string steps_group() {
  std::string group = "<g transform=\"scale(";
  append_number(group, MM_PER_STEP, 3);
  group += ",-";
  append_number(group, MM_PER_STEP, 3);
  group += ")\" fill=\"none\" stroke-linecap=\"round\" stroke-linejoin=\"round\"";
  return group;
}

std::string travel_style() {
  std::string style = " stroke=\"";
  style += TRAVEL_COLOUR;
  style += "\" stroke-width=\"";
  append_steps(style, TRAVEL_WIDTH_MM / MM_PER_STEP);
  style += "\" stroke-dasharray=\"";
  append_steps(style, TRAVEL_DASH_MM / MM_PER_STEP);
  style += '"';
  return style;
}

}  // namespace

bool SvgWriter::finish(std::ostream& out) {
  end_run();
  close_path();
  if (body_.failed() || travel_.failed()) return false;
  if (travel_points_ > 0) {
    travel_.text() += "\"/>\n";
    travel_points_ = 0;
  }
  const SheetBox sheet = extent_.sheet();
  const std::string group = steps_group();
  out << document_head(sheet.left, sheet.bottom, sheet.width, sheet.height) << group << ">\n";
  body_.write_to(out);
  out << "</g>\n";
  if (!travel_.empty()) {
    out << group << travel_style() << ">\n";
    travel_.write_to(out);
    out << "</g>\n";
  }
  out << "</svg>\n";
  return true;
}

}  // namespace dxygl
