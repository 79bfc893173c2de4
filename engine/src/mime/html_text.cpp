#include "mime/html_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "base/text.h"
#include "base/utf8.h"
#include "codepage/western.h"
#include "mime/limits.h"
#include "mime/named_references.h"

namespace vestrim::mime {
namespace {

constexpr std::uint32_t kMaxCodePoint = 0x10FFFF;
constexpr std::uint32_t kFirstSurrogate = 0xD800;
constexpr std::uint32_t kLastSurrogate = 0xDFFF;
constexpr char32_t kFirstC1Control = 0x80;
constexpr char32_t kLastC1Control = 0x9F;

constexpr std::array<std::string_view, 17> kLineBreakTags = {
    "p",  "/p",  "br",  "br/", "li",  "tr",  "/tr",        "div",        "/div",
    "h1", "h2",  "h3",  "/h1", "/h2", "/h3", "blockquote", "/blockquote",
};

constexpr std::array<std::string_view, 3> kSpaceTags = {"td", "th", "/td"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& names, std::string_view name) {
  for (const std::string_view n : names) {
    if (n == name) return true;
  }
  return false;
}

int digit_value(char c, unsigned base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (base == 16 && c >= 'a' && c <= 'f') v = c - 'a' + 10;
  else if (base == 16 && c >= 'A' && c <= 'F') v = c - 'A' + 10;
  return v;
}

// "#65", "#+65", "#x41": a Unicode scalar value. A value is rejected as soon
// as it passes U+10FFFF, so any number of digits is read without overflow.
std::optional<char32_t> numeric_reference(std::string_view name) {
  if (!name.starts_with('#')) return std::nullopt;
  name.remove_prefix(1);
  unsigned base = 10;
  if (name.starts_with('x')) {
    base = 16;
    name.remove_prefix(1);
  }
  if (name.starts_with('+')) name.remove_prefix(1);
  if (name.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : name) {
    const int d = digit_value(c, base);
    if (d < 0) return std::nullopt;
    value = value * base + static_cast<std::uint32_t>(d);
    if (value > kMaxCodePoint) return std::nullopt;
  }
  if (value >= kFirstSurrogate && value <= kLastSurrogate) return std::nullopt;
  return static_cast<char32_t>(value);
}

// The reference called `name` (matched case-sensitively), or nullptr.
const NamedReference* find_named_reference(std::string_view name) {
  const auto it = std::lower_bound(kNamedReferences.begin(), kNamedReferences.end(), name,
                                   [](const NamedReference& ref, std::string_view n) { return ref.name < n; });
  if (it == kNamedReferences.end() || it->name != name) return nullptr;
  return &*it;
}

void append_named_reference(const NamedReference& ref, std::string& out) {
  // "&nbsp;" gives a plain space on purpose: the text is laid out and
  // wrapped on plain spaces.
  if (ref.name == "nbsp") {
    out.push_back(' ');
    return;
  }
  append_utf8(out, ref.first);
  if (ref.second != 0) append_utf8(out, ref.second);
}

// Numbers 0x80 to 0x9F name the Windows-1252 character of that byte, as
// HTML reads them; the five bytes Windows-1252 leaves undefined stay the C1
// control of the same value.
void append_numeric_reference(char32_t cp, std::string& out) {
  if (cp >= kFirstC1Control && cp <= kLastC1Control) {
    const auto byte = static_cast<std::uint8_t>(cp);
    codepage::decode_windows_1252(Bytes(&byte, 1), out);
    return;
  }
  append_utf8(out, cp);
}

// Reads the reference at `amp` (an '&') and returns the position after it;
// what is not a reference leaves its '&' as text.
std::size_t read_reference(std::string_view html, std::size_t amp, std::string& out) {
  const std::string_view window = html.substr(amp + 1, kMaxReferenceSpan);
  const std::size_t semi = window.find(';');
  if (semi != std::string_view::npos) {
    const std::string_view name = window.substr(0, semi);
    if (const NamedReference* ref = find_named_reference(name)) {
      append_named_reference(*ref, out);
      return amp + semi + 2;
    }
    if (const auto cp = numeric_reference(name)) {
      append_numeric_reference(*cp, out);
      return amp + semi + 2;
    }
  }
  out.push_back('&');
  return amp + 1;
}

// The first white-space-separated word of a tag, without its '<' and '>'.
std::string_view tag_name(std::string_view tag) {
  tag.remove_prefix(std::min(tag.find_first_not_of('<'), tag.size()));
  const std::size_t last = tag.find_last_not_of('>');
  tag = tag.substr(0, last == std::string_view::npos ? 0 : last + 1);
  const std::string_view word = trim_white_space_start(tag);
  std::size_t end = 0;
  while (end < word.size()) {
    std::size_t next = end;
    if (is_white_space(next_code_point(word, next))) break;
    end = next;
  }
  return word.substr(0, end);
}

// Appends the white-space-separated words of `line`, joined by one space.
void append_words(std::string_view line, std::string& out) {
  bool first = true;
  std::size_t pos = 0;
  while (pos < line.size()) {
    std::size_t start = pos;
    // Skip white space.
    while (start < line.size()) {
      std::size_t next = start;
      if (!is_white_space(next_code_point(line, next))) break;
      start = next;
    }
    std::size_t end = start;
    while (end < line.size()) {
      std::size_t next = end;
      if (is_white_space(next_code_point(line, next))) break;
      end = next;
    }
    if (end > start) {
      if (!first) out.push_back(' ');
      out.append(line.substr(start, end - start));
      first = false;
    }
    pos = end;
  }
}

// Normalises each line of the scanned text and keeps at most one blank line
// in a row, none at the start.
std::string tidy_lines(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  bool have_kept = false;
  bool last_kept_empty = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t lf = text.find('\n', pos);
    std::string_view line = text.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos);
    pos = lf == std::string_view::npos ? text.size() : lf + 1;
    if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    const std::size_t mark = result.size();
    if (have_kept) result.push_back('\n');
    const std::size_t words_at = result.size();
    append_words(line, result);
    if (result.size() > words_at) {
      have_kept = true;
      last_kept_empty = false;
    } else if (have_kept && !last_kept_empty) {
      last_kept_empty = true;  // the blank line is the '\n' just written
    } else {
      result.resize(mark);
    }
  }
  return result;
}

// The position after the end tag that closes a style or script element:
// `opening` ("</style", "</script") on the lower-cased text, then optional
// white space and '>'. Nothing when the element is never closed.
std::optional<std::size_t> find_end_tag(std::string_view lower, std::string_view opening, std::size_t from) {
  for (std::size_t at = lower.find(opening, from); at != std::string_view::npos; at = lower.find(opening, at + 1)) {
    std::size_t pos = at + opening.size();
    while (pos < lower.size()) {
      std::size_t next = pos;
      if (!is_white_space(next_code_point(lower, next))) break;
      pos = next;
    }
    if (pos < lower.size() && lower[pos] == '>') return pos + 1;
  }
  return std::nullopt;
}

}  // namespace

std::string html_to_text(std::string_view html) {
  // Tag names and end markers match case-insensitively on this copy; it has
  // the same length and character boundaries as the input.
  const std::string lower = ascii_lower(html);
  std::string out;
  out.reserve(html.size());
  std::string_view skip_until;  // "</style" or "</script" while inside one
  bool tags_end = false;        // no '>' is left in the text
  std::size_t pos = 0;
  while (pos < html.size()) {
    if (!skip_until.empty()) {
      const std::optional<std::size_t> end = find_end_tag(lower, skip_until, pos);
      if (!end) break;
      pos = *end;
      skip_until = {};
      continue;
    }
    const std::size_t special = html.find_first_of("&<", pos);
    if (special == std::string_view::npos) {
      out.append(html.substr(pos));
      break;
    }
    out.append(html.substr(pos, special - pos));
    pos = special;
    if (html[pos] == '&') {
      pos = read_reference(html, pos, out);
      continue;
    }
    const std::size_t close = tags_end ? std::string_view::npos : html.find('>', pos + 1);
    if (close == std::string_view::npos) {
      // No '>' follows anywhere ('a < b'), so neither this '<' nor any later
      // one starts a tag: they are text.
      tags_end = true;
      out.push_back('<');
      ++pos;
      continue;
    }
    const std::size_t end = close + 1;
    const std::string_view name = tag_name(std::string_view(lower).substr(pos, end - pos));
    pos = end;
    if (contains(kLineBreakTags, name)) {
      out.push_back('\n');
    } else if (contains(kSpaceTags, name)) {
      out.push_back(' ');
    } else if (name == "style") {
      skip_until = "</style";
    } else if (name == "script") {
      skip_until = "</script";
    }
  }
  return tidy_lines(out);
}

}  // namespace vestrim::mime
