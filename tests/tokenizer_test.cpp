// Cutting lines into records: which lines are records, the field slots, the
// text form and its escapes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "records/tokenizer.h"
#include "records/record.h"
#include "test_support.h"

namespace kmf2pl {
namespace {

std::string fields_of(const MetaRecord& r) {
  std::string out;
  for (int k = 0; k < r.field_count; ++k) out += test::cat("[", r.field(k), "]");
  return out;
}

TEST(Tokenizer, LinesThatAreNoRecords) {
  MetaRecord r;
  for (const char* line : {"", "\n", " M,2,0,0,\n", "m,2,0,0,\n", "G,1,\n", "Z\n", "\x1b,\n"}) {
    EXPECT_FALSE(split_record(line, r)) << line;
  }
}

TEST(Tokenizer, EveryCommandLetterIsARecord) {
  MetaRecord r;
  for (char c : std::string("IEXLTCDBVAOMNPFSK%")) {
    ASSERT_TRUE(split_record(std::string(1, c) + ",\n", r)) << c;
    EXPECT_EQ(r.letter, c);
  }
}

struct FieldCase {
  const char* line;
  const char* fields;
};

TEST(Tokenizer, NumericFields) {
  const FieldCase cases[] = {
      {"E\n", ""},
      {"M,2,100,200,\n", "[2][100][200]"},
      {"M,2,100,200\n", "[2][100]"},                 // the last field needs its comma
      {"M,2,100,200", "[2][100]"},                   // also at the end of the file
      {"L,4,,5,,\n", "[4][][5][]"},                  // two commas: an empty field
      {"M;2,1234567,\n", "[2][1234567]"},            // the separator is not examined
      {"M,2,12345678,9,\n", "[2][1234567][9]"},      // a longer field keeps 7 characters
      {"M,2, -15,+7,\n", "[2][ -15][+7]"},
      {"S,-2,abc,\n", "[-2][abc]"},                  // "-" then not "1": numeric
  };
  for (const FieldCase& c : cases) {
    MetaRecord r;
    ASSERT_TRUE(split_record(c.line, r)) << c.line;
    EXPECT_FALSE(r.is_text) << c.line;
    EXPECT_EQ(fields_of(r), c.fields) << c.line;
  }
}

TEST(Tokenizer, FieldsBeyondSixtyFourAreDropped) {
  std::string line = "D,";
  for (int i = 0; i < 70; ++i) line += std::to_string(i) + ",";
  MetaRecord r;
  ASSERT_TRUE(split_record(line, r));
  EXPECT_EQ(r.field_count, MAX_FIELDS);
  EXPECT_EQ(r.field(63), "63");
  EXPECT_EQ(r.field(64), "");
}

TEST(Tokenizer, MissingFieldsReadEmptyWhateverCameBefore) {
  MetaRecord r;
  ASSERT_TRUE(split_record("L,4,1,2,3,4,\n", r));
  ASSERT_TRUE(split_record("L,4,9,\n", r));
  EXPECT_EQ(field_value(r, 1), 9);
  EXPECT_EQ(field_value(r, 2), 0);
  EXPECT_EQ(r.field_first(3), '\0');
  ASSERT_TRUE(split_record("S,-1,hi,\n", r));
  EXPECT_EQ(r.field(0), "-1");
  EXPECT_EQ(field_value(r, 1), 0);
}

struct TextCase {
  const char* line;
  std::string text;
};

TEST(Tokenizer, TextForm) {
  const TextCase cases[] = {
      {"S,-1,hello,\n", "hello"},
      {"S,-1,1,000,\n", "1,000"},                 // only the last comma goes
      {"S,-1,no comma\n", "no comma\n"},          // without one the text stays whole
      {"S,-1,a\\nb\\rc,\n", "a\rb\nc"},           // backslash-n is CR, backslash-r LF
      {"S,-1,\\\\n,\n", "\\\r"},                  // no escape for the backslash itself
      {"S,-1,\\x\\,\n", "\\x\\"},                  // other pairs are copied unchanged
      {"S,-1,end\\", "end\\"},
      {"S,-15,x,\n", ",x"},                       // "-1" begins any such field 0
      {"S;-1;abc,\n", "abc"},                     // separators are not examined
      {"K,-1,\x8a\\n,\n", "\x8a\r"},              // bytes, not double-byte characters
      {"S,-1,\n", "\n"},
      {"S,-1,", ""},
      {"S,-1", ""},                               // too short to reach the text
      {"E,-1,x,\n", "x"},
  };
  for (const TextCase& c : cases) {
    MetaRecord r;
    ASSERT_TRUE(split_record(c.line, r)) << c.line;
    EXPECT_TRUE(r.is_text) << c.line;
    EXPECT_EQ(std::string(r.text_view()), c.text) << c.line;
    EXPECT_EQ(fields_of(r), "[-1]") << c.line;
  }
}

TEST(Tokenizer, LongestTextFitsItsBuffer) {
  std::string line = "S,-1," + std::string(249, 'x');
  MetaRecord r;
  ASSERT_TRUE(split_record(line, r));
  EXPECT_EQ(r.text_length, 249u);
}

// A move record whose field 1 is field; the record refers to the line, so
// the line must outlive the checks.
std::string test_line(const char* field) { return std::string("M,0,") + field + ",\n"; }

TEST(FieldValue, ReadsSigned16Bits) {
  struct Case {
    const char* field;
    int value;
  };
  const Case cases[] = {{"0", 0},         {"", 0},         {"17", 17},       {"-17", -17},
                        {"+17", 17},      {" 42", 42},     {"\t-3", -3},     {"12ab", 12},
                        {"ab12", 0},      {"-", 0},        {"32767", 32767}, {"32768", -32768},
                        {"40000", -25536}, {"65536", 0},   {"-32769", 32767}, {"9999999", -27009},
                        {"- 5", 0},       {"--5", 0}};
  for (const Case& c : cases) {
    MetaRecord r;
    const std::string line = test_line(c.field);
    ASSERT_TRUE(split_record(line, r));
    EXPECT_EQ(field_value(r, 1), c.value) << '"' << c.field << '"';
  }
}

// The plain reading of a field's value: leading white space, one sign,
// digits, the low 16 bits.
int reference_value(std::string_view f) {
  size_t i = 0;
  while (i < f.size() && (f[i] == ' ' || (f[i] >= '\t' && f[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < f.size() && (f[i] == '+' || f[i] == '-')) negative = f[i++] == '-';
  long value = 0;
  for (; i < f.size() && f[i] >= '0' && f[i] <= '9'; ++i) value = value * 10 + (f[i] - '0');
  return static_cast<int16_t>(static_cast<uint16_t>(negative ? -value : value));
}

// Fields and values are cut and read in one pass; checked against the
// plain reading on random lines of every length, each in an allocation of
// its own size so that the sanitizer build sees any read past either end.
// The padded reading gets LINE_SLACK more bytes, digits and commas that
// must not change the record.
TEST(Tokenizer, FieldsAndValuesMatchAPlainReading) {
  std::mt19937 random(7);
  const std::string alphabet = "0123456789,,,,-+ \tax";
  const std::string slack_bytes = "0123456789,";
  for (int trial = 0; trial < 20000; ++trial) {
    const size_t size = trial < 255 ? static_cast<size_t>(trial) : random() % 255;
    std::string text = "M,";
    while (text.size() < size) text += alphabet[random() % alphabet.size()];
    text.resize(size);
    // Not the text form, whose fields are not cut at commas.
    if (size >= 4 && text.compare(2, 2, "-1") == 0) text[3] = '2';
    // Fields: from the third character, each ended by a comma, 64 at most,
    // 7 characters at most.
    std::vector<std::string> expected;
    for (size_t start = 2, comma; start < size && expected.size() < MAX_FIELDS; start = comma + 1) {
      comma = text.find(',', start);
      if (comma == std::string::npos) break;
      expected.push_back(text.substr(start, std::min<size_t>(comma - start, FIELD_CHARS)));
    }

    for (const bool padded : {false, true}) {
      const size_t stored = padded ? size + LINE_SLACK : std::max<size_t>(size, 1);
      const auto storage = std::make_unique<char[]>(stored);
      std::memcpy(storage.get(), text.data(), size);
      for (size_t i = size; i < stored; ++i) storage[i] = slack_bytes[random() % slack_bytes.size()];
      const std::string_view line(storage.get(), size);

      MetaRecord r;
      if (!(padded ? split_padded_record(line, r) : split_record(line, r))) {
        ASSERT_EQ(size, 0u);
        continue;
      }
      ASSERT_EQ(r.field_count, static_cast<int>(expected.size())) << text << (padded ? " padded" : "");
      for (int k = 0; k < r.field_count; ++k) {
        const std::string& f = expected[static_cast<size_t>(k)];
        ASSERT_EQ(r.field(k), f) << text << " field " << k << (padded ? " padded" : "");
        ASSERT_EQ(field_value(r, k), reference_value(f)) << text << " field " << k << (padded ? " padded" : "");
      }
    }
  }
}

// The text form, unescaped and cut at its last comma, against the plain
// reading: escapes first, then everything from the last comma on dropped.
TEST(Tokenizer, TextMatchesAPlainReading) {
  std::mt19937 random(11);
  const std::string alphabet = "ab ,\\nr\x81\t";
  for (int trial = 0; trial < 20000; ++trial) {
    const size_t size = 4 + (trial < 251 ? static_cast<size_t>(trial) : random() % 251);
    std::string text = "S,-1";
    while (text.size() < size) text += alphabet[random() % alphabet.size()];
    const auto storage = std::make_unique<char[]>(size);
    std::memcpy(storage.get(), text.data(), size);
    MetaRecord r;
    ASSERT_TRUE(split_record(std::string_view(storage.get(), size), r));

    std::string expected;
    for (size_t i = 5; i < size; ++i) {
      char c = text[i];
      if (c == '\\' && i + 1 < size && (text[i + 1] == 'n' || text[i + 1] == 'r')) c = text[++i] == 'n' ? '\r' : '\n';
      expected += c;
    }
    const size_t comma = expected.rfind(',');
    if (comma != std::string::npos) expected.resize(comma);
    ASSERT_EQ(r.text_view(), expected) << text;
  }
}

}  // namespace
}  // namespace kmf2pl
