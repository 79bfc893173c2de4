#pragma once

#include <cstddef>

// Limits of the MIME reader, in one place. Everything else the reader does is
// bounded by the length of its input.
namespace vestrim::mime {

// Multipart entities are read down to this depth (the top-level entity has
// depth 0). It bounds the recursion of the entity walk on hostile input:
// at most kMaxMultipartDepth + 1 nested calls.
inline constexpr unsigned kMaxMultipartDepth = 16;

// An HTML character reference is "&name;" with at most this many bytes from
// the '&' to the ';'. Longer names are no reference, so the search for the
// ';' never looks further than this.
inline constexpr std::size_t kMaxReferenceSpan = 10;

}  // namespace vestrim::mime
