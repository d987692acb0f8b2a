/*
 * Tests the Japanese font from lookup to glyph, mostly against whatever font the machine has
 * installed, so the checks concern proportions, identity and missing glyphs rather than exact
 * outlines. The fixture finds the font through the system's configuration and skips its tests when
 * there is none. The lookup tests build private fontconfig configurations instead, which makes the
 * set of visible fonts known. Glyphs from one font can be compared by pointer because they share
 * its cache; across fonts, or after an eviction, contours are compared.
 */
#include "fonts/kanji_font.h"

#include "fonts/font_lookup.h"
#include "fonts/jis.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>
#include <filesystem>

namespace dxygl {
namespace {

// Starts inside out so that the first point sets all four sides; a glyph without contours keeps
// left greater than right.
struct Bounds {
  double left = 1e9, bottom = 1e9, right = -1e9, top = -1e9;
};

Bounds bounds_of(const OutlineGlyph& g) {
  Bounds b;
  for (const Contour& c : g.contours) {
    for (const OutlinePoint& p : c) {
      b.left = std::min(b.left, p.x);
      b.right = std::max(b.right, p.x);
      b.bottom = std::min(b.bottom, p.y);
      b.top = std::max(b.top, p.y);
    }
  }
  return b;
}

// A fontconfig configuration that knows the fonts of the given folders only,
// its cache in a temporary folder of its own.
class FontFolders {
 public:
  explicit FontFolders(const std::vector<std::string>& folders) {
    cache_ = testing::TempDir() + "dxygl_fonts_XXXXXX";
    // mkdtemp writes the real name over the X's in cache_, so the XML below must be built after
    // it. On failure config_ stays null, which the tests assert against before using it.
    if (mkdtemp(cache_.data()) == nullptr) return;
    std::string xml = "<fontconfig>";
    for (const std::string& f : folders) xml += "<dir>" + f + "</dir>";
    xml += "<cachedir>" + cache_ + "</cachedir></fontconfig>";
    config_ = FcConfigCreate();
    FcConfigParseAndLoadFromMemory(config_, reinterpret_cast<const FcChar8*>(xml.c_str()), FcTrue);
    FcConfigBuildFonts(config_);
  }
  ~FontFolders() {
    // The configuration goes before the cache folder it was told to use.
    if (config_ != nullptr) FcConfigDestroy(config_);
    std::filesystem::remove_all(cache_);
  }
  FontFolders(const FontFolders&) = delete;
  FontFolders& operator=(const FontFolders&) = delete;

  FcConfig* config() const { return config_; }

 private:
  std::string cache_;
  FcConfig* config_ = nullptr;
};

class KanjiFontTest : public testing::Test {
 protected:
  void SetUp() override {
    font_ = KanjiFont::find();
    // A skip in SetUp keeps the test body from running, so the tests dereference font_ without
    // checking it.
    if (!font_) GTEST_SKIP() << "no Japanese font installed (Debian: " << KANJI_FONT_PACKAGE << ")";
  }
  std::optional<KanjiFont> font_;
};

TEST_F(KanjiFontTest, TwoKanjiHaveDifferentOutlinesInsideTheirCell) {
  const GlyphRef kan = font_->jis(0x34, 0x41);
  const GlyphRef ji = font_->jis(0x3B, 0x7A);
  ASSERT_NE(kan, nullptr);
  ASSERT_NE(ji, nullptr);
  EXPECT_FALSE(kan->contours.empty());
  EXPECT_FALSE(ji->contours.empty());
  // Two codes that both fell back to one placeholder glyph would pass the other checks but not
  // this one.
  EXPECT_NE(kan->contours, ji->contours);
  for (const GlyphRef& g : {kan, ji}) {
    EXPECT_DOUBLE_EQ(g->advance, 1);
    // A kanji fills most of its em square and stays within it.
    const Bounds b = bounds_of(*g);
    EXPECT_GE(b.left, 0);
    EXPECT_GE(b.bottom, 0);
    EXPECT_LE(b.right, 1);
    EXPECT_LE(b.top, 1);
    EXPECT_GT(b.right - b.left, 0.7);
    EXPECT_GT(b.top - b.bottom, 0.7);
  }
}

TEST_F(KanjiFontTest, JisCodesAndKatakanaBytesReachTheirCharacters) {
  // These compare shared pointers, not shapes: jis(), katakana() and unicode() meet in one cache
  // entry per code point, so both calls must return the same object.
  EXPECT_EQ(font_->jis(0x34, 0x41), font_->unicode(U'漢'));
  EXPECT_EQ(font_->jis(0x25, 0x22), font_->unicode(U'ア'));
  EXPECT_EQ(font_->katakana(0xB1), font_->unicode(U'ｱ'));
  const GlyphRef half = font_->katakana(0xB1);
  ASSERT_NE(half, nullptr);
  EXPECT_DOUBLE_EQ(half->advance, 0.5);
  EXPECT_LE(bounds_of(*half).right, 0.5);
  // The full-width character of row 0x25, column 0x22 is a different code point from the
  // half-width byte 0xB1 and must have an outline of its own.
  EXPECT_NE(half->contours, font_->jis(0x25, 0x22)->contours);
}

TEST_F(KanjiFontTest, AsThePlottersOutlineFontItGivesTheCharactersOfAPrintCommand) {
  OutlineFont& outlines = *font_;
  // 0x3441 splits into row 0x34 and column 0x41. The raw pointers stay valid after the temporary
  // references are gone because the cache holds the glyphs.
  EXPECT_EQ(outlines.outline({0x3441, true}), font_->jis(0x34, 0x41).get());
  EXPECT_EQ(outlines.outline({0xB1, false}), font_->katakana(0xB1).get());
  EXPECT_EQ(outlines.outline({0x80, false}), nullptr);
  EXPECT_EQ(outlines.outline({0xE0, false}), nullptr);
  EXPECT_EQ(outlines.outline({0x222F, true}), nullptr);
  // Without the kanji flag a code above 0xFF gives nullptr; it is not cut down to its low byte.
  EXPECT_EQ(outlines.outline({0x3441, false}), nullptr);
}

TEST_F(KanjiFontTest, CodesThatAreNoCharacterHaveNoGlyphAndABlankHasNoContours) {
  EXPECT_EQ(font_->jis(0x22, 0x2F), nullptr);
  EXPECT_EQ(font_->jis(0x29, 0x21), nullptr);
  EXPECT_EQ(font_->jis(0x20, 0x41), nullptr);
  EXPECT_EQ(font_->katakana(0x41), nullptr);
  EXPECT_EQ(font_->katakana(0xE0), nullptr);
  // The ideographic space is a real glyph that draws nothing, so a caller can tell it from a
  // missing character, which is nullptr.
  const GlyphRef space = font_->jis(0x21, 0x21);
  ASSERT_NE(space, nullptr);
  EXPECT_TRUE(space->contours.empty());
  EXPECT_DOUBLE_EQ(space->advance, 1);
}

TEST_F(KanjiFontTest, AGlyphStaysRightWhileMoreCharactersPassThroughTheCache) {
  const GlyphRef first = font_->jis(0x30, 0x21);
  ASSERT_NE(first, nullptr);
  const std::vector<Contour> kept = first->contours;
  // More code points than the cache holds (it keeps those the font lacks
  // too), from past the first one's (U+4E9C).
  const char32_t from = 0x4F00;
  // The bound is inclusive: 7169 code points, U+4F00 to U+6B00, pass through 7168 entries, which
  // pushes the first glyph out.
  for (char32_t code = from; code <= from + KanjiFont::CACHE_GLYPHS; ++code) font_->unicode(code);
  EXPECT_EQ(first->contours, kept);
  // Decoded afresh after the eviction, so this is a new object and only its contours can be
  // compared.
  EXPECT_EQ(font_->jis(0x30, 0x21)->contours, kept);
}

TEST_F(KanjiFontTest, TheFontsFolderAloneFindsItAgain) {
  // Naming only the folder of the font already found shows that the lookup works from the
  // configuration passed in.
  const FontFolders only({std::filesystem::path(font_->font_path()).parent_path()});
  ASSERT_NE(only.config(), nullptr);
  std::optional<KanjiFont> again = find_kanji_font(only.config());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->jis(0x34, 0x41)->contours, font_->jis(0x34, 0x41)->contours);
}

TEST(KanjiFontLookup, FoldersWithoutAJapaneseFontFindNone) {
  // With no folder listed there is no candidate to try, so the lookup must end with none instead
  // of falling back to the system's fonts.
  const FontFolders none({});
  ASSERT_NE(none.config(), nullptr);
  EXPECT_FALSE(find_kanji_font(none.config()));
}

TEST(KanjiFontLookup, AFileThatIsNoJapaneseFontIsRefusedWithItsReason) {
  std::string error;
  EXPECT_FALSE(KanjiFont::open("/nonexistent/font.ttf", 0, error));
  EXPECT_EQ(error, "cannot read the font /nonexistent/font.ttf");
  const std::string latin = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  // Placed after the unreadable file's check, so that part has run even where this font is
  // missing.
  if (!std::filesystem::exists(latin)) GTEST_SKIP() << latin << " is not installed (Debian: fonts-dejavu-core)";
  error.clear();
  EXPECT_FALSE(KanjiFont::open(latin, 0, error));
  EXPECT_EQ(error, latin + " has no kanji or no half-width katakana");
  // The whole folder is listed, so the lookup has to pass over its other fonts as well as this
  // file.
  const FontFolders latin_only({std::filesystem::path(latin).parent_path()});
  ASSERT_NE(latin_only.config(), nullptr);
  EXPECT_FALSE(find_kanji_font(latin_only.config()));
}

TEST(KanjiFontLookup, TheWarningNamesTheProgramAndThePackage) {
  EXPECT_EQ(no_kanji_font_warning("dxyview"),
            "dxyview: no Japanese font found; drawing boxes for kanji (install fonts-ipafont-gothic)");
}

}  // namespace
}  // namespace dxygl
