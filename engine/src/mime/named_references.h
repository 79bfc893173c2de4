#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "mime/limits.h"

namespace vestrim::mime {

// A named character reference of HTML: its name without the '&' and the ';',
// and the one or two code points it stands for (`second` is 0 for one).
struct NamedReference {
  std::string_view name;
  char32_t first;
  char32_t second;
};

// Every named character reference of the HTML standard that ends in ';',
// sorted by the bytes of the name. Generated into
// engine/data/html/named_references.cpp from Python's html.entities by the
// script beside it.
extern const std::span<const NamedReference> kNamedReferences;

// Whether `table` can serve as kNamedReferences: sorted by name without
// repeats, since it is binary searched, and every name short enough for the
// scan to reach its ';' (kMaxReferenceSpan counts the '&' too).
constexpr bool is_named_reference_table(std::span<const NamedReference> table) {
  std::string_view previous;
  for (const NamedReference& ref : table) {
    if (ref.name.empty() || ref.name.size() >= kMaxReferenceSpan) return false;
    if (!previous.empty() && previous >= ref.name) return false;
    previous = ref.name;
  }
  return true;
}

}  // namespace vestrim::mime
