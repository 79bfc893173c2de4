/*
 * Checks html_to_text against tables of HTML and expected text: tags and line handling, character
 * references, and inputs cut off part-way through a tag, reference or character.
 */
#include "mime/html_text.h"

#include <gtest/gtest.h>

#include <span>

namespace vestrim::mime {
namespace {

// One input and the exact text expected from it.
struct HtmlCase {
  std::string_view html;
  std::string_view text;
};

// Taking a span lets every test hand over its own array, and a failure prints the HTML of the
// failing case.
void expect_cases(std::span<const HtmlCase> cases) {
  for (const HtmlCase& c : cases) {
    EXPECT_EQ(html_to_text(c.html), c.text) << "html '" << c.html << "'";
  }
}

// One trailing br leaves only an empty last line, which tidy_lines drops, while two make one kept
// blank line, hence "a" then LF. /th, h4 and hr are in neither tag list, so they vanish without a
// break or a space. A tag runs to the first '>', so the comment case leaves "d -->" as text.
TEST(HtmlToText, TagsAndLines) {
  const HtmlCase cases[] = {
      {"", ""},
      {"<p>Hello</p><p>World</p>", "Hello\n\nWorld"},
      {"a<br><br><br>b", "a\n\nb"},
      {"<P>x", "x"},
      {"a<br>", "a"},
      {"a<br><br>", "a\n"},
      {"<br/>a", "a"},
      {"a<br/>b<br />c<BR>d< p >e", "a\nb\nc\nd\ne"},
      {"a<h4>b</h4>c<hr>d", "abcd"},
      {"<li>a</li><li>b", "a\nb"},
      {"<td>a</td><td>b</td>", "a b"},
      {"<td>a</td>b", "a b"},
      {"<th>a</th>b", "ab"},
      {"<style>p{}</STYLE>x", "x"},
      {"<script>never closed", ""},
      {"<style type=text/css>p{}</style >x", "x"},
      {"<style>a</STYLE\t\n>b", "b"},
      {"<style>a</stylex>b</style>c", "c"},
      {"<script>a</script\u00A0>b", "b"},
      {"<SCRIPT>a<b</script>c", "c"},
      {"a < b", "a < b"},
      {"if a<b &amp;&amp; c<d", "if a<b && c<d"},
      {"a < b > c", "a c"},
      {"a < b > c < d", "a c < d"},
      {"x <!-- c > d --> y", "x d --> y"},
      {"<a href=\"x>y\">link</a>", "y\">link"},
      {"one\ntwo", "one\ntwo"},
      {"one\rtwo", "one two"},
      {"one\r\ntwo\r\n", "one\ntwo"},
      {"\n\n\na\n\n\n\nb\n\n", "a\n\nb\n"},
      {"  a \t  b  ", "a b"},
      {"a\u00A0\u00A0b\u3000c", "a b c"},
      {"<<p>>x", ">x"},
      {"<>x< >y", "xy"},
      {"caf\u00E9 <b>\u4E2D</b>", "caf\u00E9 \u4E2D"},
      {"<div>\u00E9</div><blockquote>q</blockquote>", "\u00E9\n\nq"},
  };
  expect_cases(cases);
}

// References are read only once, so "&amp;lt;" stays "&lt;". Numbers 0x80 to 0x9F go through
// Windows-1252, except its five undefined bytes. An uppercase X, signs other than '+', surrogates
// and values past U+10FFFF all stay text. A number whose ';' falls outside the window stays text
// however small its value.
TEST(HtmlToText, CharacterReferences) {
  const HtmlCase cases[] = {
      {"Fish &amp; Chips", "Fish & Chips"},
      // "AMP" is a name of its own in HTML's table, so it is read too.
      {"&AMP; &amp &foo; &;", "& &amp &foo; &;"},
      {"Gr&uuml;&szlig;e &eacute;&reg;&trade;&rarr;&bull;&middot;&raquo;",
       "Gr\u00FC\u00DFe \u00E9\u00AE\u2122\u2192\u2022\u00B7\u00BB"},
      {"&NotEqualTilde;", "\u2242\u0338"},
      {"&CounterClockwiseContourIntegral;", "\u2233"},
      {"a&zwnj;b&shy;c", "a\u200Cb\u00ADc"},
      {"&Amp; &UUML; &Uuml &NotEqualTild;", "&Amp; &UUML; &Uuml &NotEqualTild;"},
      {"&#150;&#x96;&#128;&#153;&#146;&#159;", "\u2013\u2013\u20AC\u2122\u2019\u0178"},
      {"&#129;&#141;&#143;&#144;&#157;&#127;&#xA1;", "\u0081\u008D\u008F\u0090\u009D\u007F\u00A1"},
      {"&lt;&gt;&quot;&apos;&euro;&copy;&pound;", "<>\"'\u20AC\u00A9\u00A3"},
      {"&ndash;&mdash;&lsquo;&rsquo;&ldquo;&rdquo;&hellip;", "\u2013\u2014\u2018\u2019\u201C\u201D\u2026"},
      {"&#65;&#x41;&#+65;&#x4a;&#x+4A;", "AAAJJ"},
      {"&#X41; &#-65; &#xD800; &#1114112; &#; &#x; &#+;", "&#X41; &#-65; &#xD800; &#1114112; &#; &#x; &#+;"},
      {"&#x10FFFF;", "\U0010FFFF"},
      {"a&#0;b", std::string_view("a\0b", 3)},
      {"&nbsp;&nbsp;x", "x"},
      {"a&nbsp;&nbsp;b", "a b"},
      // Within the window for the ';' now, but no name in the table.
      {"&abcdefghij;", "&abcdefghij;"},
      // The window for the ';' holds the longest name (31 bytes); numbers
      // that fill it with leading zeros are read like any other.
      {"&#000000065;", "A"},
      {"&#0000000065;", "A"},
      {"&#000000000000000000000000000065;", "A"},
      {"&#0000000000000000000000000000065;", "&#0000000000000000000000000000065;"},
      {"&#x00000000000000000000000000041;", "A"},
      // Each wraps round to 65 in 32- or 64-bit arithmetic.
      {"&#4294967361; &#18446744073709551681; &#x10000000000000041;",
       "&#4294967361; &#18446744073709551681; &#x10000000000000041;"},
      {"&#00000065;", "A"},
      {"&#x000041;", "A"},
      {"&amp;lt;", "&lt;"},
      {"&&amp;", "&&"},
      {"&", "&"},
      {"x&#6", "x&#6"},
      {"&lt;p&gt;", "<p>"},
      {"&#10;a&#10;b", "a\nb"},
  };
  expect_cases(cases);
}

// An unclosed style element drops the rest of the input. A '<' with no '>' after it is copied
// unchanged, and so is an incomplete UTF-8 sequence.
TEST(HtmlToText, TruncatedInputNeverReadsPastTheEnd) {
  const HtmlCase cases[] = {
      {"<", "<"},            {"a<", "a<"},     {"&#x", "&#x"},     {"&#", "&#"},
      {"<style", "<style"},  {"<style>", ""},  {"<style></styl", ""}, {"x<scr", "x<scr"},
      {"<style></style", ""},
      {"\xE2\x82", "\xE2\x82"},
  };
  expect_cases(cases);
}

}  // namespace
}  // namespace vestrim::mime
