#include "shape/shape_line.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/utf8.h"
#include "shape/arabic_joining.h"
#include "shape/bidi_class.h"

namespace vestrim::shape {
namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

bool has_right_to_left(std::string_view line) {
  std::size_t pos = 0;
  while (pos < line.size()) {
    if (bidi_class(next_code_point(line, pos)) == BidiClass::RightToLeft) return true;
  }
  return false;
}

std::vector<char32_t> code_points(std::string_view line) {
  std::vector<char32_t> out;
  out.reserve(line.size());
  std::size_t pos = 0;
  while (pos < line.size()) out.push_back(next_code_point(line, pos));
  return out;
}

// The LAM-ALEF ligature (isolated form) for the ALEF that follows a LAM, or 0.
char32_t lam_alef_ligature(char32_t alef) {
  switch (alef) {
    case 0x0622: return 0xFEF5;  // with madda above
    case 0x0623: return 0xFEF7;  // with hamza above
    case 0x0625: return 0xFEF9;  // with hamza below
    case 0x0627: return 0xFEFB;
    default: return 0;
  }
}

// Replaces Arabic letters by their contextual presentation forms. Every
// joining decision looks at the classes of the input characters, skipping
// transparent marks; the nearest non-transparent neighbours are found in one
// pass each way so that long runs of marks cost nothing extra.
std::vector<char32_t> shape_arabic(const std::vector<char32_t>& in) {
  const std::size_t n = in.size();
  std::vector<JoiningClass> joining(n);
  for (std::size_t i = 0; i < n; ++i) joining[i] = joining_class(in[i]);

  std::vector<std::size_t> prev_solid(n, kNone);
  std::vector<std::size_t> next_solid(n, kNone);
  std::size_t last = kNone;
  for (std::size_t i = 1; i < n; ++i) {
    if (joining[i - 1] != JoiningClass::Transparent) last = i - 1;
    prev_solid[i] = last;
  }
  last = kNone;
  for (std::size_t i = n; i-- > 1;) {
    if (joining[i] != JoiningClass::Transparent) last = i;
    next_solid[i - 1] = last;
  }

  std::vector<char32_t> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto letter = arabic_letter(in[i]);
    if (!letter) {
      out.push_back(in[i]);
      continue;
    }
    bool joins_before = false;
    if (letter->joining != JoiningClass::NonJoining && prev_solid[i] != kNone) {
      const JoiningClass before = joining[prev_solid[i]];
      joins_before = before == JoiningClass::DualJoining || before == JoiningClass::JoinCausing;
    }
    const std::size_t next = next_solid[i];

    if (in[i] == 0x0644 && next != kNone) {
      if (const char32_t ligature = lam_alef_ligature(in[next])) {
        out.push_back(ligature + (joins_before ? 1U : 0U));
        // The marks between LAM and ALEF follow the ligature; the ALEF is consumed.
        out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(i + 1),
                   in.begin() + static_cast<std::ptrdiff_t>(next));
        i = next;
        continue;
      }
    }

    char32_t offset = joins_before ? 1U : 0U;
    if (letter->joining == JoiningClass::DualJoining && next != kNone &&
        joining[next] != JoiningClass::NonJoining) {
      offset += 2;
    }
    out.push_back(letter->isolated + offset);
  }
  return out;
}

// Resolves each character's direction class (marks, numbers, neutrals) and
// returns its embedding level: 0, 1 or 2.
std::vector<std::uint8_t> resolve_levels(const std::vector<char32_t>& text) {
  const std::size_t n = text.size();
  std::vector<BidiClass> cls(n);
  for (std::size_t i = 0; i < n; ++i) cls[i] = bidi_class(text[i]);

  // Paragraph direction: the first strong character decides; none means LTR.
  BidiClass paragraph = BidiClass::LeftToRight;
  for (const BidiClass c : cls) {
    if (c == BidiClass::LeftToRight || c == BidiClass::RightToLeft) {
      paragraph = c;
      break;
    }
  }

  // Marks take the class of what precedes them (a leading mark the paragraph's).
  for (std::size_t i = 0; i < n; ++i) {
    if (is_transparent_mark(text[i])) cls[i] = i == 0 ? paragraph : cls[i - 1];
  }

  // Numbers after left-to-right text are left-to-right.
  BidiClass last_strong = paragraph;
  for (BidiClass& c : cls) {
    if (c == BidiClass::LeftToRight || c == BidiClass::RightToLeft) {
      last_strong = c;
    } else if (c == BidiClass::Number && last_strong == BidiClass::LeftToRight) {
      c = BidiClass::LeftToRight;
    }
  }

  // Neutrals take the direction of their neighbours when both agree (a number
  // counting as right-to-left), else the paragraph's.
  const auto as_strong = [](BidiClass c) {
    return c == BidiClass::Number ? BidiClass::RightToLeft : c;
  };
  for (std::size_t i = 0; i < n;) {
    if (cls[i] != BidiClass::Neutral) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < n && cls[end] == BidiClass::Neutral) ++end;
    const BidiClass before = as_strong(i == 0 ? paragraph : cls[i - 1]);
    const BidiClass after = as_strong(end == n ? paragraph : cls[end]);
    std::fill(cls.begin() + static_cast<std::ptrdiff_t>(i), cls.begin() + static_cast<std::ptrdiff_t>(end),
              before == after ? before : paragraph);
    i = end;
  }

  std::vector<std::uint8_t> levels(n);
  for (std::size_t i = 0; i < n; ++i) {
    switch (cls[i]) {
      case BidiClass::RightToLeft: levels[i] = 1; break;
      case BidiClass::Number: levels[i] = 2; break;
      default: levels[i] = paragraph == BidiClass::RightToLeft ? 2 : 0; break;
    }
  }
  return levels;
}

// A base character and the transparent marks after it; what reordering moves.
struct Cluster {
  std::size_t begin;
  std::size_t end;
  std::uint8_t level;
};

// Reverses every maximal run of clusters at or above each level, highest
// level first (at most levels 2 and 1). Level-0 clusters never move.
void reorder(std::vector<Cluster>& clusters) {
  std::uint8_t highest = 0;
  for (const Cluster& c : clusters) highest = std::max(highest, c.level);
  for (std::uint8_t level = highest; level >= 1; --level) {
    for (std::size_t i = 0; i < clusters.size();) {
      if (clusters[i].level < level) {
        ++i;
        continue;
      }
      std::size_t end = i;
      while (end < clusters.size() && clusters[end].level >= level) ++end;
      std::reverse(clusters.begin() + static_cast<std::ptrdiff_t>(i),
                   clusters.begin() + static_cast<std::ptrdiff_t>(end));
      i = end;
    }
  }
}

}  // namespace

std::string shape_line(std::string_view line) {
  if (!has_right_to_left(line)) return std::string(line);

  std::vector<char32_t> text = shape_arabic(code_points(line));
  const std::vector<std::uint8_t> levels = resolve_levels(text);
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = mirror_bracket(text[i], levels[i]);

  std::vector<Cluster> clusters;
  clusters.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i > 0 && is_transparent_mark(text[i])) {
      clusters.back().end = i + 1;
    } else {
      clusters.push_back({i, i + 1, levels[i]});
    }
  }
  reorder(clusters);

  std::string out;
  out.reserve(line.size());
  for (const Cluster& c : clusters) {
    for (std::size_t i = c.begin; i < c.end; ++i) append_utf8(out, text[i]);
  }
  return out;
}

}  // namespace vestrim::shape
