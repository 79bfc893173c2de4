#pragma once

#include <string>
#include <string_view>

namespace vestrim::shape {

// Prepares one laid-out line of UTF-8 text for left-to-right glyph drawing.
// A line without a right-to-left character comes back unchanged. Otherwise
// Arabic letters are replaced by their contextual presentation forms (with
// the LAM-ALEF ligatures) and the line is put into visual order by a reduced
// bidirectional reordering (levels 0 to 2, no explicit embeddings); combining
// marks stay after their base character. Never fails, keeps no state.
std::string shape_line(std::string_view line);

}  // namespace vestrim::shape
