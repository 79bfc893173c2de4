#pragma once

#include <bit>
#include <cstdint>
#include <type_traits>
#include <optional>
#include <string>
#include <string_view>

#include "base/byte_reader.h"
#include "cfb/extract_budget.h"

namespace vestrim::msg {

// The state of one RTF group. The scanners keep a stack of them whose top is
// the current group; opening a group copies the current state.
struct RtfGroupState {
  bool in_htmltag = false;  // an HTML tag group ("{\*\htmltag..."), HTML extraction only
  bool skip = false;        // nothing of the group is output
  bool in_fonttbl = false;  // inside the font table, whose "\fN" words define fonts
  // The character set of the text's font ("\fN"), as RtfCodePages numbers
  // them; 0 before any. The two fields fill what was padding before `uc`:
  // a deep nest of groups costs no more than without them.
  std::uint8_t font_charset = 0;
  std::uint32_t uc = 1;     // fallback characters after each "\uN" ("\ucN")

  // The whole state in one comparison: the group stack compares states at
  // every change of one.
  bool operator==(const RtfGroupState& other) const {
    return std::bit_cast<std::uint64_t>(*this) == std::bit_cast<std::uint64_t>(other);
  }
};

static_assert(sizeof(RtfGroupState) == sizeof(std::uint64_t) &&
              std::has_unique_object_representations_v<RtfGroupState>);

// The text of an RTF body, ready for the message's body fields.
struct RtfBody {
  std::string body;                      // the text to show
  std::optional<std::string> body_html;  // the rebuilt HTML, when the RTF encapsulates HTML
  std::string body_source;               // "rtf", or "rtf-html" when HTML was extracted
  bool cut = false;                      // the text stops where the budget ran out
};

// Turns a decoded RTF body into text. RTF that carries "\fromhtml1" anywhere
// encapsulates an HTML body ([MS-OXRTFEX]): its HTML is rebuilt from the tag
// groups and the text between them and then read as HTML. Any other RTF gives
// the text of its ordinary groups exactly as scanned. Not a full RTF reader:
// formatting is ignored and destinations without body text are skipped by
// name. "\'hh" escapes are read in the code page of the font's character set
// or else of the document ("\ansicpgN"), else Windows-1252; in a double-byte
// page a lead byte and the trail byte after it are one character. Bytes that
// are not UTF-8 are read as Windows-1252. Never fails.
RtfBody rtf_to_text(Bytes rtf);
RtfBody rtf_to_text(std::string_view rtf);

// The same, taking what it makes from `budget`: the RTF's text, the
// scanner's output and, for encapsulated HTML, the HTML's text. The RTF's
// text may take half of the budget, so that what is made from it, never
// longer, fits in the rest. Where the budget runs out the text stops after
// whole characters, and `cut` is set.
RtfBody rtf_to_text(Bytes rtf, cfb::ExtractBudget& budget);

// The output step of HTML extraction: appends `piece` to `out` when the group
// is not skipped and is either an HTML tag group or outside an "\htmlrtf"
// stretch (whose content belongs to the RTF rendering only).
void emit_rtf_text(std::string& out, std::string_view piece, bool in_htmltag, bool skip,
                   bool htmlrtf_active);

}  // namespace vestrim::msg
