#include "msg/rtf_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

#include "base/text.h"
#include "base/utf8.h"
#include "codepage/western.h"
#include "mime/html_text.h"
#include "msg/limits.h"
#include "msg/rtf_code_pages.h"
#include "msg/rtf_group_stack.h"

namespace vestrim::msg {
namespace {

// Destinations whose groups carry no body text, skipped by name.
constexpr std::array<std::string_view, 21> kPlainSkippedDestinations = {
    "info",     "pict",       "object",       "header",           "footer",
    "fonttbl",  "rsidtbl",    "mmathPr",      "htmltag",          "fldinst",
    "colortbl", "footnote",   "xmlnstbl",     "listtable",        "themedata",
    "datastore", "generator", "stylesheet",   "latentstyles",     "listoverridetable",
    "colorschememapping",
};

// HTML extraction keeps the tag groups, and the header, footer, footnote and
// field-instruction text that the HTML may stand in.
constexpr std::array<std::string_view, 16> kHtmlSkippedDestinations = {
    "info",      "pict",      "object",     "fonttbl",      "rsidtbl",           "mmathPr",
    "colortbl",  "xmlnstbl",  "listtable",  "themedata",    "datastore",         "generator",
    "stylesheet", "latentstyles", "listoverridetable", "colorschememapping",
};

struct NamedCharacter {
  std::string_view word;
  char32_t code_point;
};

constexpr std::array<NamedCharacter, 8> kNamedCharacters = {{
    {"lquote", U'\u2018'},    {"rquote", U'\u2019'},  {"ldblquote", U'\u201C'},
    {"rdblquote", U'\u201D'}, {"endash", U'\u2013'},  {"emdash", U'\u2014'},
    {"bullet", U'\u2022'},    {"tab", U'\t'},
}};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The byte at `pos`, or -1 past the end.
int byte_at(std::string_view text, std::size_t pos) {
  return pos < text.size() ? static_cast<unsigned char>(text[pos]) : -1;
}

bool is_ascii_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// A position that stands inside a multi-byte character moves to its end.
std::size_t to_character_end(std::string_view text, std::size_t pos) {
  pos = std::min(pos, text.size());
  while (pos < text.size() && is_continuation_byte(text[pos])) ++pos;
  return pos;
}

// The length of the longest prefix of `text` of at most `limit` bytes that
// ends between two characters.
std::size_t whole_characters(std::string_view text, std::size_t limit) {
  if (limit >= text.size()) return text.size();
  while (limit > 0 && is_continuation_byte(text[limit])) --limit;
  return limit;
}

// The most a budget lets a buffer hold.
std::size_t allowance(const cfb::ExtractBudget& budget) {
  return static_cast<std::size_t>(std::min<std::uint64_t>(budget.left(), SIZE_MAX));
}

// The two characters after "\'": one or two hexadecimal digits, optionally
// after one '+' (so a single digit only where the text ends).
std::optional<std::uint8_t> hex_escape_value(std::string_view digits) {
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  unsigned value = 0;
  for (const char c : digits) {
    const int d = hex_digit_value(c);
    if (d < 0) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(d);
  }
  return static_cast<std::uint8_t>(value);
}

// The output rule of HTML extraction (see emit_rtf_text).
bool emits_rtf_text(bool in_htmltag, bool skip, bool htmlrtf_active) {
  return !skip && (in_htmltag || !htmlrtf_active);
}

enum class Scanner { Plain, Html };

// One pass of either scanner over the text; see rtf_to_text.
class RtfScan {
 public:
  // The output stops before it passes `max_output` bytes.
  RtfScan(std::string_view text, Scanner scanner, std::size_t max_output)
      : text_(text), scanner_(scanner), max_output_(max_output) {}

  // The output; `cut` is set when it stopped at its bound.
  std::string run(bool& cut) && {
    std::size_t pos = 0;
    while (pos < text_.size() && !full_) {
      const int c = byte_at(text_, pos);
      const int next = c == '\\' ? byte_at(text_, pos + 1) : -1;
      if (next == '\'') {
        pos = hex_escape(pos);
        continue;
      }
      // Escaped bytes before any other token are text of the group they
      // stand in.
      if (!escaped_.empty()) {
        output_escaped_bytes();
        if (full_) break;
      }
      if (c == '{') {
        groups_.open();
        ++pos;
      } else if (c == '}') {
        groups_.close();
        ++pos;
      } else if (c == '\r' || c == '\n') {
        ++pos;
      } else if (c == '\\') {
        if (next < 0) break;
        if (is_ascii_letter(next)) {
          pos = control_word(pos);
        } else {
          pos = control_symbol(pos);
        }
      } else {
        pos = text_run(pos);
      }
    }
    output_escaped_bytes();
    cut = full_;
    return std::move(out_);
  }

 private:
  // The scanner's output rule.
  void output(std::string_view piece) {
    const RtfGroupState& group = groups_.current();
    if (scanner_ == Scanner::Html ? emits_rtf_text(group.in_htmltag, group.skip, htmlrtf_active_) : !group.skip) {
      append(piece);
    }
  }

  // Appends to the output up to its bound; the scan ends there.
  void append(std::string_view piece) {
    if (piece.size() > max_output_ - out_.size()) {
      piece = piece.substr(0, whole_characters(piece, max_output_ - out_.size()));
      full_ = true;
    }
    out_.append(piece);
  }

  void output(char32_t cp) {
    std::string piece;
    append_utf8(piece, cp);
    output(piece);
  }

  void mark_skipped() {
    RtfGroupState group = groups_.current();
    group.skip = true;
    groups_.set_current(group);
  }

  // "\'hh" at `pos`: four bytes, fewer at the end of the text. The byte is
  // held with the escaped bytes before it, in the code page of the text's
  // font, until a token of another kind comes.
  std::size_t hex_escape(std::size_t pos) {
    const std::string_view digits = text_.substr(pos + 2, 2);
    std::size_t end = to_character_end(text_, pos + 2 + digits.size());
    const std::optional<std::uint8_t> value = hex_escape_value(digits);
    if (fallback_pending_ > 0) {
      --fallback_pending_;
      return end;
    }
    if (!value) return end;
    const std::uint32_t page = code_pages_.page_of(groups_.current().font_charset);
    if (escaped_decoder_ == nullptr || page != escaped_page_) {
      output_escaped_bytes();
      escaped_page_ = page;
      escaped_decoder_ = &code_pages_.decoder(page);
    } else if (escaped_.size() >= kMaxRtfEscapeRun && !escaped_ends_in_lead_) {
      output_escaped_bytes();
    }
    const std::uint8_t byte = *value;
    if (escaped_decoder_->reads_bytes_alone()) {
      // In a single-byte page nothing waits for a following byte.
      std::string piece;
      (void)escaped_decoder_->decode(Bytes(&byte, 1), piece);
      output(piece);
      return end;
    }
    escaped_.push_back(static_cast<char>(byte));
    escaped_ends_in_lead_ = !escaped_ends_in_lead_ && escaped_decoder_->is_lead_byte(byte);
    if (escaped_ends_in_lead_) end = unescaped_trail_byte(end);
    return end;
  }

  // The trail byte of an escaped lead byte may stand as itself ("\'83^" is
  // one character in code page 932) or as an escaped symbol ("\'96\{"); it
  // is then taken with the lead byte. Trail bytes are never below 0x40.
  std::size_t unescaped_trail_byte(std::size_t pos) {
    int trail = byte_at(text_, pos);
    std::size_t end = pos + 1;
    if (trail == '\\') {
      trail = byte_at(text_, pos + 1);
      if (trail != '\\' && trail != '{' && trail != '}') return pos;
      end = pos + 2;
    } else if (trail < 0x40 || trail > 0x7E || trail == '{' || trail == '}') {
      return pos;
    }
    escaped_.push_back(static_cast<char>(trail));
    escaped_ends_in_lead_ = false;
    return end;
  }

  // Decodes and outputs the escaped bytes held.
  void output_escaped_bytes() {
    if (escaped_.empty()) return;
    std::string piece;
    (void)escaped_decoder_->decode(Bytes(reinterpret_cast<const std::uint8_t*>(escaped_.data()), escaped_.size()),
                                   piece);
    escaped_.clear();
    escaped_ends_in_lead_ = false;
    output(piece);
  }

  // A backslash and one character that is not a letter or "'".
  std::size_t control_symbol(std::size_t pos) {
    const char symbol = static_cast<char>(byte_at(text_, pos + 1));
    const std::size_t end = to_character_end(text_, pos + 2);
    switch (symbol) {
      case '\\':
      case '{':
      case '}':
        output(std::string_view(&symbol, 1));
        break;
      case '~':
        output(U'\u00A0');
        break;
      case '\r':
      case '\n':
        output("\n");
        break;
      case '*':
        // HTML extraction keeps "{\*\htmltag ...}" groups.
        if (scanner_ == Scanner::Plain || !text_.substr(end).starts_with("\\htmltag")) {
          mark_skipped();
        }
        break;
      default:
        break;
    }
    return end;
  }

  // A backslash, a name of ASCII letters, an optional signed decimal
  // parameter and an optional delimiting space.
  std::size_t control_word(std::size_t pos) {
    std::size_t end = pos + 1;
    while (is_ascii_letter(byte_at(text_, end))) ++end;
    const std::string_view name = text_.substr(pos + 1, end - pos - 1);
    std::optional<std::int64_t> parameter;
    const int first = byte_at(text_, end);
    if (first == '-' || is_ascii_digit(first)) {
      const std::size_t start = end++;
      while (is_ascii_digit(byte_at(text_, end))) ++end;
      std::int64_t value = 0;
      const char* begin = text_.data() + start;
      const char* stop = text_.data() + end;
      const auto [ptr, ec] = std::from_chars(begin, stop, value);
      // A lone "-" or a value out of range counts as no parameter.
      if (ec == std::errc() && ptr == stop) parameter = value;
    }
    if (byte_at(text_, end) == ' ') ++end;
    if (name.size() <= kMaxRtfControlWordName) act_on_word(name, parameter);
    return end;
  }

  void act_on_word(std::string_view name, std::optional<std::int64_t> parameter) {
    if (name == "u") {
      unicode_character(parameter);
    } else if (name == "uc") {
      RtfGroupState group = groups_.current();
      group.uc = !parameter ? 1
                            : static_cast<std::uint32_t>(std::clamp<std::int64_t>(*parameter, 0, UINT32_MAX));
      groups_.set_current(group);
    } else if (name == "par" || name == "line") {
      const RtfGroupState& group = groups_.current();
      const bool html = scanner_ == Scanner::Html;
      // HTML extraction takes its line breaks from the HTML, not from the
      // RTF rendering of it.
      if (!group.skip && !(html && (group.in_htmltag || htmlrtf_active_))) append("\n");
    } else if (name == "sect" || name == "page") {
      if (scanner_ == Scanner::Plain) output("\n");
    } else if (scanner_ == Scanner::Html && name == "htmltag") {
      RtfGroupState group = groups_.current();
      group.in_htmltag = true;
      group.skip = false;
      groups_.set_current(group);
    } else if (scanner_ == Scanner::Html && name == "htmlrtf") {
      htmlrtf_active_ = !parameter || *parameter != 0;
    } else if (name == "fonttbl" || name == "f" || name == "plain" || name == "fcharset" || name == "ansicpg" ||
               name == "deff") {
      font_word(name, parameter);
    } else if (scanner_ == Scanner::Plain ? contains(kPlainSkippedDestinations, name)
                                          : contains(kHtmlSkippedDestinations, name)) {
      mark_skipped();
    } else {
      for (const NamedCharacter& named : kNamedCharacters) {
        if (named.word == name) {
          output(named.code_point);
          break;
        }
      }
    }
  }

  // The words that say in which code page escaped bytes are.
  void font_word(std::string_view name, std::optional<std::int64_t> parameter) {
    RtfGroupState group = groups_.current();
    if (name == "fonttbl") {
      group.skip = true;
      group.in_fonttbl = true;
    } else if (name == "f" && group.in_fonttbl) {
      code_pages_.define_font(parameter);
    } else if (name == "f") {
      group.font_charset = code_pages_.charset_of_font(parameter);
    } else if (name == "plain") {
      group.font_charset = RtfCodePages::kNoFont;
    } else if (name == "fcharset" && group.in_fonttbl) {
      code_pages_.set_font_charset(parameter);
    } else if (name == "ansicpg") {
      code_pages_.set_document_page(parameter);
    } else if (name == "deff") {
      code_pages_.set_default_font(parameter);
    }
    groups_.set_current(group);
  }

  // "\uN": a signed 16-bit value by convention (negative N stands for
  // N + 65536); the character is followed by `uc` fallback characters for
  // readers that do not know "\u", which are dropped here.
  void unicode_character(std::optional<std::int64_t> parameter) {
    if (parameter) {
      std::int64_t n = *parameter;
      if (n < 0) n += 65536;
      const auto value = static_cast<std::uint32_t>(static_cast<std::uint64_t>(n));
      if (value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF)) output(static_cast<char32_t>(value));
    }
    fallback_pending_ = groups_.current().uc;
  }

  // Text up to the next "\", "{", "}", carriage return or line feed; its
  // first bytes may be fallback for a "\uN" before it.
  std::size_t text_run(std::size_t pos) {
    std::size_t end = text_.find_first_of("\\{}\r\n", pos);
    if (end == std::string_view::npos) end = text_.size();
    std::size_t start = pos;
    if (fallback_pending_ > 0) {
      const std::size_t dropped = static_cast<std::size_t>(std::min<std::uint64_t>(fallback_pending_, end - pos));
      fallback_pending_ -= dropped;
      start = to_character_end(text_, pos + dropped);
    }
    if (start < end) output(text_.substr(start, end - start));
    return end;
  }

  std::string_view text_;
  Scanner scanner_;
  RtfGroupStack groups_;
  std::uint64_t fallback_pending_ = 0;  // fallback bytes still to drop; not saved with groups
  bool htmlrtf_active_ = false;         // inside an "\htmlrtf" stretch; document-wide
  std::size_t max_output_;
  bool full_ = false;  // the output met its bound
  std::string out_;
  RtfCodePages code_pages_;
  std::string escaped_;                                 // bytes of consecutive "\'hh" escapes, not yet decoded
  std::uint32_t escaped_page_ = 0;                      // their code page
  codepage::TextDecoder* escaped_decoder_ = nullptr;    // its decoder, once there is one
  bool escaped_ends_in_lead_ = false;                   // the last of them waits for its trail byte
};

// The RTF bytes as UTF-8 text. Well-formed UTF-8 is kept; each ill-formed
// sequence is taken as 8-bit characters of the document's code page and read
// as Windows-1252, as "\'hh" escapes are: RTF writers put such characters
// both ways ("\'e1" and a raw 0xE1 mean the same), so both must give 'á'.
// The text stops before it passes `max_text` bytes, after a whole
// character; `cut` then tells so.
std::string rtf_text_of(Bytes rtf, std::size_t max_text, bool& cut) {
  const std::string_view bytes(reinterpret_cast<const char*>(rtf.data()), rtf.size());
  std::string text;
  text.reserve(std::min(bytes.size(), max_text));
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    // ASCII, most of any RTF, is copied in runs, as far as the bound.
    const std::size_t stop = pos + std::min(bytes.size() - pos, max_text - text.size());
    std::size_t ascii_end = pos;
    while (ascii_end < stop && static_cast<unsigned char>(bytes[ascii_end]) < 0x80) ++ascii_end;
    text.append(bytes.substr(pos, ascii_end - pos));
    pos = ascii_end;
    if (pos == bytes.size()) break;
    const std::size_t before = text.size();
    const std::size_t start = pos;
    const char32_t cp = next_code_point(bytes, pos);
    const std::string_view sequence = bytes.substr(start, pos - start);
    if (cp == kReplacementChar && sequence != "\xEF\xBF\xBD") {
      codepage::decode_windows_1252(rtf.subspan(start, sequence.size()), text);
    } else {
      text.append(sequence);
    }
    if (text.size() > max_text || (text.size() == max_text && pos < bytes.size())) {
      if (text.size() > max_text) text.resize(before);
      cut = true;
      break;
    }
  }
  return text;
}

}  // namespace

void emit_rtf_text(std::string& out, std::string_view piece, bool in_htmltag, bool skip,
                   bool htmlrtf_active) {
  if (emits_rtf_text(in_htmltag, skip, htmlrtf_active)) out.append(piece);
}

RtfBody rtf_to_text(Bytes rtf) {
  cfb::ExtractBudget unbounded(UINT64_MAX);
  return rtf_to_text(rtf, unbounded);
}

RtfBody rtf_to_text(Bytes rtf, cfb::ExtractBudget& budget) {
  RtfBody out;
  // A scanner's output is never longer than its input: with the text held
  // to half of what is left, what is made from it fits in the other half.
  const std::string text = rtf_text_of(rtf, allowance(budget) / 2, out.cut);
  (void)budget.take(text.size());
  // A plain substring test: wherever "\fromhtml1" stands, the body is HTML.
  if (text.find("\\fromhtml1") == std::string::npos) {
    bool cut = false;
    out.body = RtfScan(text, Scanner::Plain, allowance(budget)).run(cut);
    (void)budget.take(out.body.size());
    out.body_source = "rtf";
    out.cut |= cut;
    return out;
  }
  // Half of what is left goes to the HTML, so that its text, which is no
  // longer, fits in the other half.
  bool cut = false;
  std::string html = RtfScan(text, Scanner::Html, allowance(budget) / 2).run(cut);
  (void)budget.take(html.size());
  out.body = mime::html_to_text(html);
  if (!budget.take(out.body.size())) {
    out.body.resize(whole_characters(out.body, allowance(budget)));
    (void)budget.take(out.body.size());
    cut = true;
  }
  out.body_html = std::move(html);
  out.body_source = "rtf-html";
  out.cut |= cut;
  return out;
}

RtfBody rtf_to_text(std::string_view rtf) {
  return rtf_to_text(Bytes(reinterpret_cast<const std::uint8_t*>(rtf.data()), rtf.size()));
}

}  // namespace vestrim::msg
