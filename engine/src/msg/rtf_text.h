#pragma once

#include <cstdint>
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
  std::uint32_t uc = 1;     // fallback characters after each "\uN" ("\ucN")

  bool operator==(const RtfGroupState&) const = default;
};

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
// formatting is ignored, destinations without body text are skipped by name
// and "\'hh" escapes, like bytes that are not UTF-8, are read as
// Windows-1252. Never fails.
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
