/*
 * The table in roles_of says how each letter uses its first six fields, and the lookups of use,
 * name, last field read and fill flag all draw on it, so a change there reaches them together.
 * Polygon vertices are the exception: from field 3 on, use and name are worked out from the vertex
 * count or the field number. split_fields stands apart from the table and only cuts a line into
 * views.
 */
#include "check/record_fields.h"

#include <algorithm>
#include <array>

namespace kmf2pl::check {
namespace {

// The defaults matter: entries that a braced list in roles_of leaves out become unread fields
// without a name.
struct Role {
  FieldUse use = FieldUse::unread;
  std::string_view name;
};

// Fields 1 to 6 of each letter; a polygon's vertices come after these.
using Roles = std::array<Role, 6>;

Roles roles_of(char letter) {
  using enum FieldUse;
  switch (letter) {
    case 'V': return {{{number, "view x"}, {number, "view y"}}};
    // The empty entry holds field 2's place, so that the colour stays at field 3.
    case 'A': return {{{line_type, "line type"}, {}, {colour, "colour"}}};
    case 'O': return {{{colour, "fill colour"}}};
    case 'M':
    case 'T':
    case 'P': return {{{number, "x"}, {number, "y"}}};
    case 'N': return {{{number, "dx"}, {number, "dy"}}};
    case 'L': return {{{number, "start x"}, {number, "start y"}, {number, "end x"}, {number, "end y"}}};
    case 'C': return {{{number, "centre x"}, {number, "centre y"}, {number, "radius"}, {fill_flag, "fill flag"}}};
    case 'B':
      return {{{number, "corner x"},
               {number, "corner y"},
               {number, "opposite x"},
               {number, "opposite y"},
               {fill_flag, "fill flag"}}};
    case 'D': return {{{number, "vertex count"}, {fill_flag, "fill flag"}}};
    case 'F':
      return {{{font, "font"},
               {style, "style"},
               {number, "size"},
               {decimal, "spacing"},
               {colour, "colour"},
               {number, "direction"}}};
    default: return {};
  }
}

// A polygon's vertex i lies in fields 2i + 1 and 2i + 2.
constexpr int FIRST_VERTEX_FIELD = 3;

}  // namespace

FieldUse field_use(char letter, int k, int vertex_count) {
  if (k < 1) return FieldUse::unread;
  if (letter == 'D' && k >= FIRST_VERTEX_FIELD) {
    // With 3 vertices fields_read gives 9, so fields 3 to 8 are numbers and field 9 is unread.
    return k < fields_read(letter, vertex_count) ? FieldUse::number : FieldUse::unread;
  }
  const Roles roles = roles_of(letter);
  return k <= static_cast<int>(roles.size()) ? roles[static_cast<size_t>(k - 1)].use : FieldUse::unread;
}

std::string field_name(char letter, int k) {
  std::string name = "field " + std::to_string(k);
  if (letter == 'D' && k >= FIRST_VERTEX_FIELD) {
    // Field 43 gives 42 / 2 = 21 and is odd, so it is vertex 21 x; field 44 also gives 21 and is
    // its y.
    const int vertex = (k - 1) / 2;
    return name + " (vertex " + std::to_string(vertex) + (k % 2 == 1 ? " x)" : " y)");
  }
  const Roles roles = roles_of(letter);
  if (k >= 1 && k <= static_cast<int>(roles.size()) && !roles[static_cast<size_t>(k - 1)].name.empty()) {
    name += " (" + std::string(roles[static_cast<size_t>(k - 1)].name) + ")";
  }
  return name;
}

int fields_read(char letter, int vertex_count) {
  if (letter == 'D') return FIRST_VERTEX_FIELD + 2 * std::max(vertex_count, 0);
  const Roles roles = roles_of(letter);
  int last = 0;
  // No stop at the first unread field, since a read one can follow it: 'A' skips field 2 and still
  // yields 4.
  for (int k = 1; k <= static_cast<int>(roles.size()); ++k) {
    if (roles[static_cast<size_t>(k - 1)].use != FieldUse::unread) last = k;
  }
  return last + 1;
}

int fill_flag_field(char letter) {
  const Roles roles = roles_of(letter);
  for (size_t i = 0; i < roles.size(); ++i) {
    if (roles[i].use == FieldUse::fill_flag) return static_cast<int>(i) + 1;
  }
  return 0;
}

std::string_view shape_name(char letter) {
  switch (letter) {
    case 'C': return "circle";
    case 'B': return "box";
    case 'D': return "polygon";
    default: return "record";
  }
}

void split_fields(std::string_view line, LineFields& out) {
  out.fields.clear();
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  // Without a third character there is no text to cut; the return also keeps substr(2) from
  // throwing on a line shorter than two.
  if (line.size() <= 2) {
    out.rest = {};
    return;
  }
  std::string_view text = line.substr(2);
  // "4,1,2" gives the fields "4" and "1" and the rest "2"; two commas in a row give an empty
  // field. The views point into the caller's line and must not outlive it.
  for (size_t comma; (comma = text.find(',')) != std::string_view::npos; text.remove_prefix(comma + 1)) {
    out.fields.push_back(text.substr(0, comma));
  }
  out.rest = text;
}

}  // namespace kmf2pl::check
