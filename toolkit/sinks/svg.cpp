#include "sinks/svg.h"


#include "base/number_text.h"
#include "base/units.h"

namespace dxygl {
namespace {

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
  style_ = style;
  path_points_ = 0;
}

void SvgWriter::close_path() {
  if (!path_open_) return;
  body_.text() += "\"/>\n";
  path_open_ = false;
  body_.settle();
}

void SvgWriter::draw(Point from, Point to, const InkStyle& style) {
  if (!holds_pen(style.holder)) return;
  extent_.draw(from, to, style);
  if (!path_open_ || !(style == style_) || path_points_ >= MAX_POLYLINE_POINTS) {
    close_path();
    open_path(style);
  }
  std::string& out = body_.text();
  if (path_points_ == 0 || from != last_) {
    append_point(out, 'M', from);
    ++path_points_;
  }
  append_point(out, 'L', to);
  ++path_points_;
  last_ = to;
}

void SvgWriter::travel(Point from, Point to) {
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
