#pragma once

#include <cstddef>

// Limits of the MIME reader, in one place. Everything else the reader does is
// bounded by the length of its input.
namespace vestrim::mime {

// Multipart entities are read down to this depth (the top-level entity has
// depth 0). It bounds the recursion of the entity walk on hostile input:
// at most kMaxMultipartDepth + 1 nested calls.
inline constexpr unsigned kMaxMultipartDepth = 16;

// A message holds at most this many parts. Each part record costs a few
// hundred bytes even when its piece is empty, so a body made of nothing but
// delimiter lines would otherwise take many times its own size.
inline constexpr std::size_t kMaxMimeParts = 10000;

// An HTML character reference is "&name;" with at most this many bytes from
// the '&' to the ';': room for the longest named reference,
// "&CounterClockwiseContourIntegral;" (31 bytes of name). Longer names are no
// reference, so the search for the ';' never looks further than this.
inline constexpr std::size_t kMaxReferenceSpan = 32;

}  // namespace vestrim::mime
