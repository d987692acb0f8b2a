// The plotter character size of a font and the size command that F and K
// send.
#include "fonts/font_size.h"

#include "commands/command_buffer.h"

namespace kmf2pl {
namespace {

constexpr int FONT_COUNT = 5;
constexpr int STYLE_COLUMNS = 5;

// Plotter character size as a fraction of the font size, for fonts '0' to
// '4'; columns are styles '0' to '3', then any other style character.
// Fonts '0', '1' and '4' have no factor of their own for other styles: they
// take their upright one, so an unknown style sizes like upright text.
constexpr double FONT_FACTORS[FONT_COUNT][STYLE_COLUMNS] = {
    {0.661436, 0.68156, 0.65906, 0.66106, 0.661436},     // '0'
    {0.72831, 0.728185, 0.72831, 0.728185, 0.72831},     // '1'
    {0.80681, 0.80681, 0.80681, 0.80681, 0.80681},       // '2'
    {0.79106, 0.79106, 0.79106, 0.79106, 0.79106},       // '3'
    {0.541686, 0.532686, 0.541686, 0.532686, 0.541686},  // '4'
};

double font_factor(char font_code, char font_style) {
  // A font code without a row of its own sizes like font '0'.
  const int font = font_code >= '0' && font_code < '0' + FONT_COUNT ? font_code - '0' : 0;
  const int style = font_style >= '0' && font_style <= '3' ? font_style - '0' : STYLE_COLUMNS - 1;
  return FONT_FACTORS[font][style];
}

}  // namespace

double font_char_size(char font_code, char font_style, int32_t size) {
  return (Extended::from_int(size) * Extended::from_double(font_factor(font_code, font_style))).to_double();
}

size_t format_size_command(Extended t, char* out) {
  int64_t whole = t.trunc();
  // The hundredths come from t rounded to a double, then scaled.  They are
  // taken from the full product, so they stay right for sizes where t * 100
  // passes the 16-bit range.
  int64_t hundredths = (Extended::from_double(t.to_double()) * Extended::from_int(100)).trunc();
  size_t n = 0;
  out[n++] = 'S';
  // A negative size goes out as one signed decimal ("S-2.80"), not with a
  // sign on both parts.
  if (t < Extended()) {
    out[n++] = '-';
    whole = -whole;
    hundredths = -hundredths;
  }
  // |t| stays below 14000 for every 16-bit font size, so the integer part
  // is never reduced by the number rule.
  const int digits = static_cast<int>(hundredths % 100);
  n += format_number(static_cast<int32_t>(whole), out + n);
  out[n++] = '.';
  out[n++] = static_cast<char>('0' + digits / 10);
  out[n++] = static_cast<char>('0' + digits % 10);
  return n;
}

size_t format_font_size_command(char font_code, char font_style, int32_t size, double point_mm, char* out) {
  return format_size_command(
      Extended::from_double(font_char_size(font_code, font_style, size)) * Extended::from_double(point_mm), out);
}

}  // namespace kmf2pl
