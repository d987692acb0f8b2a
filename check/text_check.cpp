#include "check/text_check.h"

#include <algorithm>
#include <string>

#include "numeric/chars.h"
#include "fonts/sjis.h"

namespace kmf2pl::check {
namespace {

// The text begins at the line's sixth character, after the letter, a
// separator, "-1" and one more separator.
constexpr size_t TEXT_START = 5;

std::string hex_byte(unsigned char c) {
  static constexpr char HEX[] = "0123456789abcdef";
  return std::string("0x") + HEX[c >> 4] + HEX[c & 0xF];
}

// What the text form loses or takes in: the separator after "-1", and the
// comma that ends the text.  Returns whether the line feed went into the
// text.
bool check_text_form(std::string_view line, int64_t n, Findings& findings) {
  if (line.size() > TEXT_START - 1 && line[TEXT_START - 1] != ',' && line[TEXT_START - 1] != '\n') {
    findings.at(n, "the character after \"-1\" is " + quoted(line.substr(TEXT_START - 1, 1)) +
                       ", not a comma: it is dropped, and the text begins after it");
  }
  if (line.size() <= TEXT_START) return false;
  const std::string_view text = line.substr(TEXT_START);
  const size_t comma = text.rfind(',');
  const bool line_feed = text.back() == '\n';
  if (comma == std::string_view::npos) {
    if (!line_feed) return false;
    findings.at(n,
                "the text has no comma after it: the line feed at the end of the line becomes part of the text "
                "and is sent to the plotter");
    return true;
  }
  std::string_view after = text.substr(comma + 1);
  if (line_feed) after.remove_suffix(1);
  bool blank = true;
  for (char c : after) blank = blank && is_space(c);
  if (!blank) {
    findings.at(n, "the text does not end with a comma: it is cut at its last comma, and " + quoted(after) +
                       " after it is lost");
  }
  return false;
}

// Whether the text is valid Shift-JIS double-byte text, every pair a
// character with a JIS code.
bool is_sjis_text(std::string_view text) {
  if (text.size() % 2 != 0) return false;
  for (size_t i = 0; i < text.size(); i += 2) {
    const auto code =
        static_cast<uint16_t>(static_cast<unsigned char>(text[i]) << 8 | static_cast<unsigned char>(text[i + 1]));
    if (sjis_code_to_jis(code) == 0) return false;
  }
  return true;
}

// UTF-8 Japanese text can be valid Shift-JIS as well (its three-byte
// characters fall into valid pairs), and real Shift-JIS kanji can, by
// chance, be valid UTF-8: such text is taken for UTF-8 only when it holds
// kana, Japanese punctuation or full-width forms.
bool kanji_text_looks_like_utf8(std::string_view text) {
  const Utf8Shape shape = utf8_shape(text);
  return shape.valid && (shape.japanese || !is_sjis_text(text));
}

void check_kanji_text(std::string_view text, int64_t n, Findings& findings) {
  if (kanji_text_looks_like_utf8(text)) {
    findings.at(n,
                "the K text looks like UTF-8, not Shift-JIS: the plotter would print other characters; the text "
                "must be in Shift-JIS");
    return;
  }
  for (size_t i = 0; i < text.size(); i += 2) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const auto trail = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0u;
    if (i + 1 < text.size() && sjis_code_to_jis(static_cast<uint16_t>(lead << 8 | trail)) != 0) continue;
    char jis[JIS_BUFFER_SIZE];
    const size_t sent = sjis_to_jis(text, jis) / 2;
    const size_t characters = (text.size() + 1) / 2;
    findings.at(n, "the K text is not Shift-JIS double-byte text at byte " + std::to_string(i + 1) + " (" +
                       hex_byte(lead) + (i + 1 < text.size() ? " " + hex_byte(static_cast<unsigned char>(trail)) : "") +
                       "): the plotter gets " + std::to_string(sent) + " of its " + std::to_string(characters) +
                       (characters == 1 ? " character" : " characters"));
    return;
  }
}

// Bytes of a UTF-8 character that begins with lead: 0 when lead begins none.
size_t utf8_length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

Utf8Shape utf8_shape(std::string_view text) {
  Utf8Shape shape;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    const size_t length = utf8_length(c);
    if (length == 0 || i + length > text.size()) return {};
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return {};
    }
    const auto second = static_cast<unsigned char>(text[i + 1]);
    // U+3000 to U+30FF (E3 80 to E3 83): CJK punctuation, hiragana and
    // katakana; U+FF00 to U+FFEF (EF BC to EF BF): full-width forms.
    shape.japanese = shape.japanese || (c == 0xE3 && second <= 0x83) || (c == 0xEF && second >= 0xBC);
    shape.longest = std::max(shape.longest, length);
    i += length;
  }
  shape.valid = shape.longest > 1;
  return shape;
}

void check_text_record(std::string_view line, const MetaRecord& record, int64_t n, Findings& findings) {
  const bool line_feed_taken = check_text_form(line, n, findings);
  std::string_view text = record.text_view();
  // The line feed is said already; the rest of the text is looked at.
  if (line_feed_taken && !text.empty() && text.back() == '\n') text.remove_suffix(1);
  if (record.letter == 'K') {
    check_kanji_text(text, n, findings);
  } else if (utf8_shape(text).longest >= 3) {
    // Two-byte UTF-8 characters look just like pairs of single-byte
    // katakana, which S records carry; three bytes and more do not.
    findings.at(n, "the S text looks like UTF-8: the plotter prints each of its bytes as a character of its own");
  }
}

}  // namespace kmf2pl::check
