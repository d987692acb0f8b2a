/*
 * Compares the text of one input line with what the tokenizer made of it, and reports where a
 * conversion would read something other than the line seems to say. A skipped line comes in
 * through check_no_record, a record through check_record_line. The latter settles the text form
 * first and splits other records at their commas; the numeric checks then go from the line as a
 * whole to its single fields. Nothing is remembered from one line to the next.
 */
#include "check/line_check.h"

#include <algorithm>
#include <string>

#include "check/text_check.h"
#include "conversion/settings.h"
#include "numeric/chars.h"
#include "numeric/decimal.h"
#include "numeric/int_arith.h"
#include "shapes/polygon_rings.h"

namespace kmf2pl::check {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_record_letter(char c) { return c != '\0' && COMMAND_LETTERS.find(c) != std::string_view::npos; }

// Two characters decide, not the whole field: "S,-1,AB," is in the text form, and so is
// "L,-100,5,", whose first field only begins with -1. The size test keeps line[3] in range.
bool is_text_form(std::string_view line) { return line.size() >= 4 && line[2] == '-' && line[3] == '1'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// A character between two numbers that stands where a comma should: the
// first blank, tab, ";", ":", "/" or "|" right after a digit and before a
// digit or a sign.
char stray_separator(std::string_view text) {
  constexpr std::string_view SEPARATORS = " \t;:/|";
  for (size_t i = 1; i + 1 < text.size(); ++i) {
    if (SEPARATORS.find(text[i]) == std::string_view::npos || !is_digit(text[i - 1])) continue;
    // Skips a run of one and the same character. In "12  34" the run of blanks ends at the 3, so a
    // blank is returned; in "12 ;34" the blank meets ";" and the ";" follows no digit, so nothing
    // is found.
    size_t j = i;
    while (j < text.size() && text[j] == text[i]) ++j;
    if (j < text.size() && (is_digit(text[j]) || text[j] == '-' || text[j] == '+')) return text[i];
  }
  return '\0';
}

// What an empty field of this use does.
std::string empty_effect(FieldUse use, char letter, bool plural) {
  switch (use) {
    case FieldUse::fill_flag: return "the " + std::string(shape_name(letter)) + " draws nothing";
    case FieldUse::line_type: return "no line type is sent";
    case FieldUse::font: return "the text is sized as font 0";
    case FieldUse::style: return "no slant is sent, and the text is sized as upright";
    default: return plural ? "they are read as 0" : "it is read as 0";
  }
}

// "field 4 (end y) is missing: it is read as 0", for the fields from first
// to one before end; a missing fill flag says the most.
std::string missing_fields(char letter, int first, int end) {
  FieldUse use = field_use(letter, first, 0);
  for (int k = first; k < end; ++k) {
    if (field_use(letter, k, 0) == FieldUse::fill_flag) use = FieldUse::fill_flag;
  }
  if (end - first == 1) return field_name(letter, first) + " is missing: " + empty_effect(use, letter, false);
  return "fields " + std::to_string(first) + (end - first == 2 ? " and " : " to ") + std::to_string(end - 1) +
         " are missing: " + empty_effect(use, letter, true);
}

void check_separators(const LineFields& fields, int64_t n, Findings& findings) {
  // Goes one step beyond the last field, to the text after the last comma, which is kept apart in
  // rest. The first hit ends the search, so a line gets at most one finding of this kind.
  for (size_t k = 0; k <= fields.fields.size(); ++k) {
    const bool rest = k == fields.fields.size();
    const std::string_view text = rest ? fields.rest : fields.fields[k];
    const char separator = stray_separator(text);
    if (separator == '\0') continue;
    findings.at(n, "numbers separated by " + quoted(std::string_view(&separator, 1)) +
                       " instead of commas: only a comma ends a field, so " + quoted(text) +
                       (!rest                   ? " is read as one field"
                        : fields.fields.empty() ? " is not read"
                                                : " after the last comma is not read"));
    return;
  }
}

// Fields the record reads that the line does not carry.
void check_missing_fields(const MetaRecord& record, const LineFields& fields, int64_t n, Findings& findings) {
  const char letter = record.letter;
  const int carried = std::max(record.field_count, 1);  // field 0 is never read
  const std::string_view rest = trimmed(fields.rest);
  // Numbers run together after the last comma belong to check_separators, so they do not count as
  // a lost field here.
  const bool lost = !rest.empty() && stray_separator(fields.rest) == '\0' && record.field_count >= 1;
  const std::string lost_text = "the last field " + quoted(rest) + " has no comma after it and is lost: ";
  // A polygon reads as many vertex fields as its count asks for; the count
  // finding tells what a short record draws.
  if (lost && letter == 'D' && carried >= 3 &&
      carried < fields_read(letter, std::clamp<int>(field_value(record, 1), 0, MAX_POLYGON_VERTICES))) {
    // carried is also the number of the lost field, as fields count from 0. In "D,3,0,1,1,2,2,3,3"
    // with no final comma, eight fields are complete and field 8, the last y, is lost.
    findings.at(n, lost_text + field_name(letter, carried) + " is missing, and with it a vertex");
    return;
  }
  // With a vertex count of 0 this is what the letter needs in any case; a polygon short of
  // vertices is left to check_polygon_count.
  const int needed = fields_read(letter, 0);
  if (carried >= needed) return;
  findings.at(n, (lost ? lost_text : std::string("the record ends early: ")) + missing_fields(letter, carried, needed));
}

// A number field as read_value reads it, from its first seven characters.
void check_number_field(char letter, int k, std::string_view slot, int64_t n, Findings& findings) {
  const std::string name = field_name(letter, k);
  size_t i = 0;
  while (i < slot.size() && is_space(slot[i])) ++i;
  const bool negative = i < slot.size() && slot[i] == '-';
  if (i < slot.size() && (slot[i] == '-' || slot[i] == '+')) ++i;
  const size_t digits_start = i;
  // Seven characters hold at most seven digits, so the magnitude stays within 9999999 and cannot
  // overflow. A caller that passed a longer slot would break this.
  int32_t magnitude = 0;
  for (; i < slot.size() && is_digit(slot[i]); ++i) magnitude = magnitude * 10 + (slot[i] - '0');
  const int32_t value = negative ? -magnitude : magnitude;
  const std::string read_as = std::to_string(low16(value));
  // The order leaves one finding per field: empty, then no number, then out of range. "12ab" stops
  // at the "a" and is read as 12; a lone "-" has no digits and is read as 0; 40000 is a number,
  // but low16 changes it.
  if (trimmed(slot).empty()) {
    findings.at(n, name + " is empty: it is read as 0");
  } else if (i == digits_start || !trimmed(slot.substr(i)).empty()) {
    findings.at(n, name + " " + quoted(slot) + " is no number: it is read as " + read_as);
  } else if (value != low16(value)) {
    findings.at(n, name + " " + quoted(slot) + " is outside -32768 to 32767: it is read as " + read_as);
  }
}

void check_colour_field(char letter, int k, int16_t value, int64_t n, Findings& findings) {
  // The value is the converted one, so an empty field arrives as 0, a valid colour, and leaves
  // only the finding of check_number_field.
  if (value >= 0 && value < COLOUR_COUNT) return;
  findings.at(n, field_name(letter, k) + " " + std::to_string(value) + " is no colour 0 to 7 and has no pen holder: " +
                     (letter == 'O' ? "filled shapes are drawn with the pen in the holder"
                                    : "no pen is selected, and the pen in the holder draws on"));
}

// A field of which only the first character counts.
void check_first_character(char letter, int k, FieldUse use, std::string_view slot, int64_t n, Findings& findings) {
  std::string_view allowed;
  std::string_view choices;
  // "1x" passes as a fill flag because only the "1" counts, while " 1" is reported because its
  // first character is the blank.
  switch (use) {
    case FieldUse::fill_flag: allowed = "01", choices = "is neither 0 nor 1"; break;
    case FieldUse::line_type: allowed = "0123", choices = "is none of 0 to 3"; break;
    case FieldUse::font: allowed = "01234", choices = "is none of 0 to 4"; break;
    case FieldUse::style: allowed = "0123", choices = "is none of 0 to 3"; break;
    default: return;
  }
  if (!slot.empty() && allowed.find(slot[0]) != std::string_view::npos) return;
  findings.at(n, field_name(letter, k) +
                     (slot.empty() ? " is empty" : " " + quoted(slot) + " " + std::string(choices)) + ": " +
                     empty_effect(use, letter, false));
}

void check_decimal_field(char letter, int k, std::string_view slot, int64_t n, Findings& findings) {
  // The length covers the leading part that reads as a number, 0 when there is none. Only space
  // may follow it; otherwise that part is named as the value read.
  const size_t length = decimal_length(slot);
  if (length != 0 && trimmed(slot.substr(length)).empty()) return;
  const std::string name = field_name(letter, k);
  if (trimmed(slot).empty()) {
    findings.at(n, name + " is empty: it is read as 0");
    return;
  }
  findings.at(n, name + " " + quoted(slot) + " is no number: it is read as " +
                     (length == 0 ? std::string("0") : std::string(trimmed(slot.substr(0, length)))));
}

void check_direction(const MetaRecord& record, int64_t n, Findings& findings) {
  const int16_t direction = field_value(record, 6);
  if (record.letter != 'F' || direction == 0 || direction == 1 || record.field_count <= 6) return;
  findings.at(n, field_name('F', 6) + " " + std::to_string(direction) +
                     " is neither 0 nor 1: the plotter turns the characters by " + std::to_string(direction) +
                     " quarter turns, but the text advances along +y, as for 1");
}

void check_field(const MetaRecord& record, int k, std::string_view whole, int64_t n, Findings& findings) {
  const char letter = record.letter;
  // Which fields of a polygon are read depends on its vertex count, so the count goes into the
  // lookup; an unread field gets no finding, whatever it holds.
  const FieldUse use = field_use(letter, k, polygon_vertices(record));
  // Numbers with other separators are said already.
  if (use == FieldUse::unread || stray_separator(whole) != '\0') return;
  if (whole.size() > FIELD_CHARS) {
    findings.at(n, field_name(letter, k) + " " + quoted(whole) + " is longer than 7 characters: only " +
                       quoted(whole.substr(0, FIELD_CHARS)) + " is read");
  }
  // From here on only the part that is read is judged: the number "12345678" is reported as too
  // long, then checked as 1234567 and reported as out of range too.
  const std::string_view slot = whole.substr(0, FIELD_CHARS);
  switch (use) {
    case FieldUse::number: check_number_field(letter, k, slot, n, findings); break;
    case FieldUse::colour:
      check_number_field(letter, k, slot, n, findings);
      check_colour_field(letter, k, field_value(record, k), n, findings);
      break;
    case FieldUse::decimal: check_decimal_field(letter, k, slot, n, findings); break;
    default: check_first_character(letter, k, use, slot, n, findings); break;
  }
}

void check_polygon_count(const MetaRecord& record, const LineFields& fields, int64_t n, Findings& findings) {
  if (record.letter != 'D' || record.field_count < 2) return;
  const int count = field_value(record, 1);
  // The letter, the count and the fill flag come off first, then two fields make a vertex. Nine
  // fields give (9 - 3) / 2 = 3 vertices, and so do ten, as a lone x is no vertex. The cast to int
  // must come before the subtraction, which would wrap in size_t for fewer than three fields.
  const int carried = std::max(0, (static_cast<int>(std::min<size_t>(fields.fields.size(), MAX_FIELDS)) - 3) / 2);
  const int drawn = polygon_vertices(record);
  const std::string counts = "the vertex count is " + std::to_string(count);
  // A count of 5 with 3 vertices carried draws 3; a count of 30 with 21 or more carried draws 21,
  // the cap; a count of 3 with 5 carried leaves out the last 2. A count equal to both the drawn
  // and the carried vertices gives no finding.
  if (drawn < 2) {
    findings.at(n, count < 2 ? counts + ": a polygon of fewer than 2 vertices draws nothing"
                             : counts + ", but the record carries " + std::to_string(carried) +
                                   (carried == 1 ? " vertex" : " vertices") + ": the polygon draws nothing");
  } else if (drawn < count && carried >= MAX_POLYGON_VERTICES) {
    findings.at(n, counts + ", but a polygon is drawn with at most 21: only the first 21 are drawn");
  } else if (drawn < count) {
    findings.at(n, counts + ", but the record carries " + std::to_string(carried) + " vertices: only " +
                       std::to_string(drawn) + " are drawn");
  } else if (carried > count) {
    const int extra = carried - count;
    findings.at(n, counts + ", but the record carries " + std::to_string(carried) + " vertices: " +
                       (extra == 1 ? std::string("the last one is") : "the last " + std::to_string(extra) + " are") +
                       " not drawn");
  }
}

void check_numeric_record(const MetaRecord& record, const LineFields& fields, int64_t n, Findings& findings) {
  check_separators(fields, n, findings);
  check_missing_fields(record, fields, n, findings);
  if (fields.fields.size() > static_cast<size_t>(MAX_FIELDS)) {
    findings.at(n, "the record has " + std::to_string(fields.fields.size()) + " fields: those after field " +
                       std::to_string(MAX_FIELDS - 1) + " are dropped");
  }
  // Bounded by both, since the field checks use the full text from fields and the converted value
  // from the record.
  const int count = std::min(record.field_count, static_cast<int>(fields.fields.size()));
  for (int k = 1; k < count; ++k) check_field(record, k, fields.fields[static_cast<size_t>(k)], n, findings);
  check_direction(record, n, findings);
  check_polygon_count(record, fields, n, findings);
}

}  // namespace

int polygon_vertices(const MetaRecord& record) {
  if (record.letter != 'D') return 0;
  // The max matters for a record of one field, where (1 - 3) / 2 is -1: std::clamp needs an upper
  // bound that is not below the lower one. A negative count becomes 0.
  const int carried = std::max(0, (record.field_count - 3) / 2);
  return std::clamp<int>(field_value(record, 1), 0, std::min(MAX_POLYGON_VERTICES, carried));
}

void check_no_record(std::string_view line, int64_t n, Findings& findings) {
  const std::string_view content = trimmed(line);
  if (content.empty()) return;
  const char first = line[0];
  if (is_blank(first)) {
    findings.at(n, std::string("the line begins with a blank, so it is no record and is skipped") +
                       (is_record_letter(content[0])
                            ? ": without the blank it would be an " + quoted(content.substr(0, 1)) + " record"
                            : ""));
  } else if (first >= 'a' && first <= 'z' && is_record_letter(static_cast<char>(first - 'a' + 'A'))) {
    // Reached only when the upper-case form is a record letter; other lower-case letters get the
    // plain finding below.
    const char upper = static_cast<char>(first - 'a' + 'A');
    findings.at(n, quoted(line.substr(0, 1)) +
                       " is a lower-case letter, so the line is no record and is skipped: record letters are upper "
                       "case (" +
                       quoted(std::string_view(&upper, 1)) + ")");
  } else {
    findings.at(n, quoted(line.substr(0, 1)) + " is no record letter, so the line is skipped");
  }
}

void check_record_line(std::string_view line, const MetaRecord& record, int64_t n, Findings& findings,
                       LineFields& fields) {
  const char letter = record.letter;
  const bool text_letter = letter == 'S' || letter == 'K';
  if (letter == '%' || letter == 'X') return;
  if (is_text_form(line)) {
    if (text_letter) {
      check_text_record(line, record, n, findings);
    } else if (fields_read(letter, 0) > 1) {
      // A letter that reads no field after itself loses nothing by the text form, so it gets no
      // finding.
      findings.at(n, "the field after the letter begins with \"-1\", which makes the line a text record: the " +
                         std::string(1, letter) + " record reads none of its fields");
    }
    return;
  }
  if (text_letter) {
    findings.at(n, "the " + std::string(1, letter) + " record is not in the text form \"" + std::string(1, letter) +
                       ",-1,TEXT,\": it has no text and sends nothing");
    return;
  }
  split_fields(line, fields);
  check_numeric_record(record, fields, n, findings);
}

}  // namespace kmf2pl::check
