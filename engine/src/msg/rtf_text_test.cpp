#include "msg/rtf_text.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>

#include "msg/rtf_group_stack.h"

namespace vestrim::msg {
namespace {

struct TextCase {
  std::string_view rtf;
  std::string_view text;
};

// Every row must take the plain scanner and give exactly `text`.
void expect_plain(std::span<const TextCase> cases) {
  for (const TextCase& c : cases) {
    const RtfBody body = rtf_to_text(c.rtf);
    EXPECT_EQ(body.body, c.text) << "rtf '" << c.rtf << "'";
    EXPECT_EQ(body.body_source, "rtf") << "rtf '" << c.rtf << "'";
    EXPECT_FALSE(body.body_html.has_value()) << "rtf '" << c.rtf << "'";
  }
}

// Every row must take the HTML-extraction scanner and rebuild exactly `html`.
void expect_html(std::span<const TextCase> cases) {
  for (const TextCase& c : cases) {
    const RtfBody body = rtf_to_text(c.rtf);
    EXPECT_EQ(body.body_source, "rtf-html") << "rtf '" << c.rtf << "'";
    ASSERT_TRUE(body.body_html.has_value()) << "rtf '" << c.rtf << "'";
    EXPECT_EQ(*body.body_html, c.text) << "rtf '" << c.rtf << "'";
  }
}

TEST(RtfToText, TextAndLines) {
  const TextCase cases[] = {
      {"", ""},
      {"{\\rtf1 Hello\\par World}", "Hello\nWorld"},
      {"a\\par\\par b", "a\n\nb"},
      {"a\\par  b", "a\n b"},
      {"  untrimmed  ", "  untrimmed  "},
      {"a\\line b\\sect c\\page d", "a\nb\nc\nd"},
      {"a\\tab b", "a\tb"},
      {"\\lquote\\rquote\\ldblquote\\rdblquote\\endash\\emdash\\bullet",
       "\u2018\u2019\u201C\u201D\u2013\u2014\u2022"},
      {"a\nb\r\nc\rd", "abcd"},
      {"{{{x", "x"},
      {"}}}x", "x"},
      {"\\*abc}def", "def"},
      {"x\\", "x"},
      {"\\", ""},
      {"caf\xC3\xA9 \xE4\xB8\xAD", "caf\u00E9 \u4E2D"},
  };
  expect_plain(cases);
}

TEST(RtfToText, ControlWords) {
  const TextCase cases[] = {
      {"a\\pard b", "ab"},
      {"a\\linex b", "ab"},
      {"a\\PAR b", "ab"},
      {"a\\par1 b", "a\nb"},
      {"a\\par-5 b", "a\nb"},
      {"a\\par- b", "a\nb"},
      {"a\\par007b", "a\nb"},
      {"a\\par99999999999999999999 b", "a\nb"},
      {"a\\abcdefghijklmnopqrs1 b", "ab"},
      {"{\\colorschememappingx y}z", "yz"},
      {"{\\colorschememapping y}z", "z"},
      {"{\\rtf1{\\fonttbl{\\f0 Arial;}}Hi}", "Hi"},
      {"{\\*\\generator x;}Hi", "Hi"},
      {"{\\*\\unknowndest x}Hi", "Hi"},
      {"{\\FONTTBL x}y", "xy"},
      {"{\\mmathpr x}y", "xy"},
      {"{\\mmathPr x}y", "y"},
      {"{\\fonttbl\\par\\tab\\u8364}y", ""},  // the fallback count outlives the group
      {"{\\fonttbl a}{b}", "b"},
  };
  expect_plain(cases);
}

TEST(RtfToText, ControlSymbols) {
  const TextCase cases[] = {
      {"\\\\\\{\\}", "\\{}"},
      {"a\\~b", "a\u00A0b"},
      {"a\\-b\\_c\\|d", "abcd"},
      {"a\\\nb", "a\nb"},
      {"a\\\rb", "a\nb"},
      {"a\nb", "ab"},
      {"{\\*\\\\\\~\\{\\\n}x", "x"},
      {"{\\*}x", "x"},
  };
  expect_plain(cases);
}

// Each destination's group, with its nested groups and line breaks, gives
// nothing; the text after it stays. `prefix` picks the scanner.
void expect_destinations_skipped(std::string_view prefix, std::initializer_list<std::string_view> names) {
  for (const std::string_view name : names) {
    const std::string rtf = std::string(prefix) + "{\\" + std::string(name) + " x{y}\\par}z";
    const RtfBody body = rtf_to_text(rtf);
    EXPECT_EQ(body.body_html.value_or(body.body), "z") << name;
  }
}

TEST(RtfToText, PlainDestinationsAreSkipped) {
  expect_destinations_skipped(
      "", {"info", "pict", "object", "header", "footer", "fonttbl", "rsidtbl", "mmathPr", "htmltag",
           "fldinst", "colortbl", "footnote", "xmlnstbl", "listtable", "themedata", "datastore",
           "generator", "stylesheet", "latentstyles", "listoverridetable", "colorschememapping"});
}

TEST(RtfToText, UnicodeAndFallback) {
  const TextCase cases[] = {
      {"\\u8364?", "\u20AC"},
      {"\\uc2\\u8364 ab", "\u20AC"},
      {"\\uc2\\u8364 abc", "\u20AC" "c"},
      {"\\uc0\\u8364?", "\u20AC?"},
      {"\\uc-3\\u8364?", "\u20AC?"},
      {"\\uc\\u8364 ab", "\u20AC" "b"},
      {"\\u-1?", "\uFFFF"},
      {"\\u-4064?", "\uF020"},
      {"\\u4294967361?", "A"},  // 2^32 + 65: only the low 32 bits count
      {"\\u55357?\\u56832?", ""},
      {"\\u55357\\u56832??", "?"},
      {"\\u1114112?x", "x"},
      {"\\u1114111?", "\U0010FFFF"},
      {"\\u?x", "x"},
      {"\\u x", ""},
      {"\\u99999999999999999999?x", "x"},
      {"\\u8364\\'80", "\u20AC"},
      {"\\u8364\\'zzx", "\u20AC" "x"},
      {"\\uc2\\u8364\\'80\\'80x", "\u20AC" "x"},
      {"\\u8364\\par ?", "\u20AC\n"},
      {"\\u8364{}?", "\u20AC"},
      {"{\\u8364}?", "\u20AC"},
      {"{\\uc2}\\u8364 ab", "\u20AC" "b"},
      {"{\\*\\u8364}?", ""},
      {"{\\*\\uc0\\u8364}?", "?"},
      {"\\u8364\n?", "\u20AC"},
      {"\\uc5\\u8364 ab{cd}ef", "\u20AC" "f"},
  };
  expect_plain(cases);
}

TEST(RtfToText, HexEscapes) {
  const TextCase cases[] = {
      {"\\'e9", "\u00E9"},
      {"\\'E9", "\u00E9"},
      {"\\'80", "\u20AC"},
      {"\\'81", "\u0081"},
      {"\\'zzx", "x"},
      {"\\'-1x", "x"},
      {"\\'+41", "\x04" "1"},
      {"\\'+", ""},
      {"\\'9xy", "y"},
      {"a\\'9", "a\t"},
      {"a\\'", "a"},
      {"{\\*\\'41}x", "x"},
  };
  expect_plain(cases);
}

// Escapes are bytes of the code page of the font's character set, else of
// the document's.
TEST(RtfToText, HexEscapesInTheCodePageInForce) {
  constexpr std::string_view kFonts = "{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}{\\f1\\fnil\\fcharset204 Arial;}}";
  const std::string cyrillic_font = std::string("{\\rtf1\\ansi\\ansicpg1252") + std::string(kFonts) +
                                    "\\f1\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 \\f0\\'e9}";
  const std::string default_font = std::string("{\\rtf1\\deff1") + std::string(kFonts) + "\\'c0{\\f0\\'c0}\\plain\\'c0}";
  const TextCase cases[] = {
      // A double-byte page: the trail byte as an escape, an escaped brace
      // or a plain character.
      {"{\\rtf1\\ansi\\ansicpg932 \\'96\\'7b\\'83^}", "本タ"},
      {"\\ansicpg932 \\'96\\{\\'95\\\\", "本表"},
      {"\\ansicpg932 \\'82\\'a0\\'b1x", "あｱx"},
      {"\\ansicpg932 \\'82", "\uFFFD"},
      {"\\ansicpg932 \\'82 x", "\uFFFD x"},
      {"\\ansicpg932 \\uc2\\u26412\\'96\\'7b!", "本!"},
      {"\\ansicpg1251 \\'cf\\'f0", "Пр"},
      {"\\ansicpg65001 \\'e2\\'82\\'ac", "€"},
      {"\\ansicpg874 \\'a1", "\u0E01"},
      {"\\ansicpg20269 \\'e9\\'80", "é€"},  // no decoder: Windows-1252
      // The font's character set over the document's code page, for the
      // group of the font only.
      {cyrillic_font, "Привет é"},
      {default_font, "АÀА"},
      {std::string_view("{\\fonttbl{\\f1\\fcharset204 X;}}{\\f1\\'c0}\\'c0"), "АÀ"},
      {std::string_view("{\\fonttbl{\\f2\\fcharset128 X;}}\\f2\\'83^\\f3\\'83"), "タƒ"},
  };
  expect_plain(cases);
  const TextCase html[] = {
      {"{\\rtf1\\ansi\\ansicpg1251\\fromhtml1 {\\*\\htmltag64 <p>}\\'cf\\'f0{\\*\\htmltag72 </p>}}", "<p>Пр</p>"},
  };
  expect_html(html);
}

// Raw 8-bit characters mean what their "\'hh" escapes mean; UTF-8 stays.
TEST(RtfToText, BytesThatAreNotUtf8AreWindows1252) {
  const TextCase cases[] = {
      {"a\xFF" "b", "a\u00FF" "b"},
      {"P\xE1vlovna \x93q\x94", "P\u00E1vlovna \u201Cq\u201D"},
      {"P\xE1vlovna \\'93q\\'94", "P\u00E1vlovna \u201Cq\u201D"},
      {"\xC3\xA9\xE9", "\u00E9\u00E9"},
      {"\xEF\xBF\xBD", "\uFFFD"},
      {"\xE2\x82x", "\u00E2\u201Ax"},
      {"\xF0\x9F\x98\x80", "\U0001F600"},
      {"\xED\xA0\x80", "\u00ED\u00A0\u20AC"},  // an encoded surrogate is no UTF-8
      {"\\u8364 \xE1x", "\u20AC" "x"},              // one fallback byte drops the whole character
  };
  expect_plain(cases);
}

TEST(RtfToText, MultiByteCharactersAreNeverSplit) {
  const TextCase cases[] = {
      {"\\'\xC3\xA9x", "x"},                        // the escape's bytes are one character
      {"\\'a\xC3\xA9x", "x"},                       // they end inside one
      {"\\\xC3\xA9x", "x"},                         // a control symbol of a lead byte
      {"\\\xE2\x82\xAC!", "!"},
      {"\\u8364 \xC3\xA9x", "\u20AC" "x"},          // one fallback byte drops the whole character
      {"\\uc2\\u8364 \xC3\xA9x", "\u20AC" "x"},
      {"\\uc3\\u8364 \xC3\xA9\xC3\xA9x", "\u20AC" "x"},
      {"\\uc3\\u8364 \xC3\xA9\xC3\xA9}xy", "\u20AC" "xy"},  // the count is spent, not rounded up
  };
  expect_plain(cases);
}

TEST(RtfToText, HtmlExtraction) {
  const std::string_view example =
      "{\\rtf1\\ansi\\fromhtml1 {\\*\\htmltag64 <p>}Hello{\\*\\htmltag72 </p>}\\htmlrtf{\\par}\\htmlrtf0}";
  const RtfBody body = rtf_to_text(example);
  EXPECT_EQ(body.body_html, "<p>Hello</p>");
  EXPECT_EQ(body.body, "Hello");
  EXPECT_EQ(body.body_source, "rtf-html");

  const TextCase cases[] = {
      {"{\\*\\generator \\fromhtml1;}Hi", "Hi"},
      {"\\fromhtml1{\\*\\generator x;}Hi", "Hi"},
      {"\\fromhtml10 Hi", "Hi"},
      {"\\fromhtml1 a\\par b\\line c\\sect d\\page e", "a\nb\ncde"},
      {"\\fromhtml1 {\\htmlrtf x}y\\htmlrtf0 z", "z"},
      {"\\fromhtml1 \\htmlrtf5 x\\htmlrtf0 y\\htmlrtf- z\\htmlrtf0 w", "yw"},
      {"\\fromhtml1 {\\*\\htmltag \\par <br>}", "<br>"},
      {"\\fromhtml1 \\htmlrtf {\\*\\htmltag4 <b>}x\\par y\\htmlrtf0 z", "<b>z"},
      {"\\fromhtml1 {\\*\\htmltag <a>\\htmlrtf b}c\\htmlrtf0 d", "<a>bd"},
      {"\\fromhtml1 {\\*\\foo x}y", "y"},
      {"\\fromhtml1 {\\*\\htmltag84 &amp;\\'e9\\u8364?\\{\\~\\tab}", "&amp;\u00E9\u20AC{\u00A0\t"},
      {"\\fromhtml1 \\htmlrtf \\'e9\\u8364?\\~\\lquote\\htmlrtf0 \\'e9", "\u00E9"},
      {"\\fromhtml1 {\\header x}{\\fldinst y}{\\footer z}{\\footnote w}", "xyzw"},
      {"\\fromhtml1 {\\htmltag x}y", "xy"},
      {"\\fromhtml1 {\\fonttbl{\\*\\htmltag <i>}z}", "<i>"},
      {"\\fromhtml1 {\\*\\htmltag{\\*\\htmltag <i>}}", "<i>"},
      {"\\fromhtml1 a\\\nb", "a\nb"},
  };
  expect_html(cases);
}

TEST(RtfToText, HtmlDestinationsAreSkipped) {
  expect_destinations_skipped(
      "\\fromhtml1 ", {"info", "pict", "object", "fonttbl", "rsidtbl", "mmathPr", "colortbl", "xmlnstbl",
                        "listtable", "themedata", "datastore", "generator", "stylesheet", "latentstyles",
                        "listoverridetable", "colorschememapping"});
}

TEST(RtfToText, HtmlIsReadAsText) {
  const TextCase cases[] = {
      {"\\fromhtml1 {\\*\\htmltag <p>}a{\\*\\htmltag </p>}{\\*\\htmltag <p>}b{\\*\\htmltag </p>}", "a\n\nb"},
      {"\\fromhtml1 {\\*\\htmltag <style>}p{}{\\*\\htmltag </style>}Fish &amp; Chips", "Fish & Chips"},
      {"\\fromhtml1 {\\*\\htmltag <br>}\\htmlrtf \\par\\htmlrtf0 x\\par y", "x\ny"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(rtf_to_text(c.rtf).body, c.text) << "rtf '" << c.rtf << "'";
  }
}

struct BudgetCase {
  std::string_view rtf;
  std::uint64_t budget;
  std::string_view text;
  bool cut;
};

// What the conversion makes (the RTF's text, the scanner's output and, for
// HTML, the HTML's text) is taken from the budget; where it runs out the
// body stops after whole characters.
TEST(RtfToText, StopsWhereTheBudgetRunsOut) {
  const BudgetCase cases[] = {
      // The text of this RTF is 23 bytes: it is made whole only when the
      // budget holds twice that, room for the text and the body.
      {"{\\rtf1 Hello\\par World}", 2 * 23, "Hello\nWorld", false},
      {"{\\rtf1 Hello\\par World}", 2 * 15, "Hello", true},  // "{\rtf1 Hello\pa"
      {"{\\rtf1 Hello\\par World}", 2 * 10, "Hel", true},    // "{\rtf1 Hel"
      {"{\\rtf1 Hello\\par World}", 1, "", true},
      // A raw 0xE9, not UTF-8, is read as é (2 bytes): "a\xE9b" gives 4
      // bytes of text, cut after whole characters.
      {"a\xE9" "b", 2 * 4, "a\xC3\xA9" "b", false},
      {"a\xE9" "b", 2 * 3, "a\xC3\xA9", true},
      {"a\xE9" "b", 2 * 2, "a", true},
      // 51 bytes of text, then half of what is left for the HTML.
      {"{\\fromhtml1 {\\*\\htmltag <p>}Hello{\\*\\htmltag </p>}}", 2 * 51, "Hello", false},
      {"{\\fromhtml1 {\\*\\htmltag <p>}Hello{\\*\\htmltag </p>}}", 2 * 30, "He", true},  // "... <p>}He"
  };
  for (const BudgetCase& c : cases) {
    cfb::ExtractBudget budget(c.budget);
    const RtfBody body = rtf_to_text(Bytes(reinterpret_cast<const std::uint8_t*>(c.rtf.data()), c.rtf.size()), budget);
    EXPECT_EQ(body.body, c.text) << "rtf '" << c.rtf << "' budget " << c.budget;
    EXPECT_EQ(body.cut, c.cut) << "rtf '" << c.rtf << "' budget " << c.budget;
    EXPECT_GE(c.budget - budget.left(), body.body.size()) << "rtf '" << c.rtf << "': the body is charged";
  }
}

TEST(EmitRtfText, OutputRule) {
  struct Row {
    bool in_htmltag, skip, htmlrtf_active, appended;
  };
  const Row rows[] = {
      {false, false, false, true}, {false, false, true, false}, {false, true, false, false},
      {false, true, true, false},  {true, false, false, true},  {true, false, true, true},
      {true, true, false, false},  {true, true, true, false},
  };
  for (const Row& r : rows) {
    std::string out = "a";
    emit_rtf_text(out, "bc", r.in_htmltag, r.skip, r.htmlrtf_active);
    EXPECT_EQ(out, r.appended ? "abc" : "a")
        << "in_htmltag " << r.in_htmltag << " skip " << r.skip << " htmlrtf " << r.htmlrtf_active;
  }
}

TEST(RtfGroupStack, StoresOnlyLevelsThatDiffer) {
  RtfGroupStack stack;
  for (int i = 0; i < 1'000'000; ++i) stack.open();
  EXPECT_EQ(stack.stored_runs(), 1u);

  RtfGroupState skipped;
  skipped.skip = true;
  stack.set_current(skipped);
  EXPECT_EQ(stack.stored_runs(), 2u);
  for (int i = 0; i < 1'000'000; ++i) stack.open();
  stack.set_current(skipped);  // no change, nothing stored
  EXPECT_EQ(stack.stored_runs(), 2u);
  for (int i = 0; i < 1'000'000; ++i) stack.close();
  EXPECT_TRUE(stack.current().skip);
  stack.close();
  EXPECT_FALSE(stack.current().skip);
  EXPECT_EQ(stack.stored_runs(), 1u);

  // Closing past the bottom restores the base state.
  RtfGroupState changed;
  changed.uc = 0;
  changed.in_htmltag = true;
  for (int i = 0; i < 999'999; ++i) stack.close();
  stack.set_current(changed);
  stack.close();
  EXPECT_EQ(stack.current(), RtfGroupState{});
  stack.set_current(changed);
  stack.close();
  stack.close();
  EXPECT_EQ(stack.current(), RtfGroupState{});
  EXPECT_EQ(stack.stored_runs(), 1u);
}

TEST(RtfToText, DeepNestingIsCheap) {
  // Ten million open groups hold one stored run; the text after them and
  // after their closing braces is kept.
  std::string rtf(10'000'000, '{');
  rtf += "a\\uc0";
  rtf += std::string(10'000'000, '}');
  rtf += "b\\u8364?";
  EXPECT_EQ(rtf_to_text(rtf).body, "ab\u20AC");
}

}  // namespace
}  // namespace vestrim::msg
