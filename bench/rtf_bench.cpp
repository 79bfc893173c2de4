// RTF speed and memory: 100 MB bodies through rtf_to_text (plain text, one
// long run of "{", nesting whose every level changes the group state, an
// encapsulated-HTML body, and "\'hh" escapes in Windows-1252, in code page
// 932 and in a page read through ICU), and a 16 MB stream through
// decompress_rtf.
// Prints the wall time of each; run under `/usr/bin/time -v` for the peak
// memory of one case, named by its first argument.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "msg/compressed_rtf.h"
#include "msg/rtf_text.h"

namespace {

constexpr std::size_t kSize = 100'000'000;

template <class F>
double seconds(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string repeat(const std::string& piece, std::size_t size) {
  std::string out;
  out.reserve(size + piece.size());
  while (out.size() < size) out += piece;
  return out;
}

void text(const char* name, const std::string& rtf) {
  std::size_t out = 0;
  const double t = seconds([&] { out = vestrim::msg::rtf_to_text(rtf).body.size(); });
  std::printf("%-24s %10zu bytes in, %10zu bytes out: %.3f s\n", name, rtf.size(), out, t);
}

void decompress() {
  // Full runs of literals: 16 MB of RTF from 18 MB of payload.
  std::vector<std::uint8_t> stream(16, 0);
  const std::uint32_t type = 0x75465A4C;
  std::memcpy(stream.data() + 8, &type, 4);
  for (std::size_t i = 0; i < (16u << 20); ++i) {
    if (i % 8 == 0) stream.push_back(0);
    stream.push_back(static_cast<std::uint8_t>('a' + i % 26));
  }
  const auto comp_size = static_cast<std::uint32_t>(stream.size() - 4);
  std::memcpy(stream.data(), &comp_size, 4);
  std::size_t out = 0;
  const double t = seconds([&] { out = vestrim::msg::decompress_rtf(stream)->size(); });
  std::printf("%-24s %10zu bytes in, %10zu bytes out: %.3f s\n", "decompress 16 MB", stream.size(), out, t);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string only = argc > 1 ? argv[1] : "";
  if (only.empty() || only == "plain") text("plain text", repeat("Lorem ipsum dolor sit amet\\par ", kSize));
  if (only.empty() || only == "braces") text("open braces", std::string(kSize, '{'));
  if (only.empty() || only == "changes") text("state change per level", repeat("{\\uc0{\\uc", kSize));
  if (only.empty() || only == "html") {
    text("encapsulated HTML", "\\fromhtml1" + repeat("{\\*\\htmltag64 <p>}x\\htmlrtf\\par\\htmlrtf0 ", kSize));
  }
  if (only.empty() || only == "escapes") text("escapes, 1252", repeat("caf\\'e9 \\'93q\\'94 ", kSize));
  if (only.empty() || only == "escapes932") {
    text("escapes, 932", "\\ansicpg932 " + repeat("\\'93\\'fa\\'96\\'7b\\'83^ ", kSize));
  }
  if (only.empty() || only == "escapes874") text("escapes, 874 (ICU)", "\\ansicpg874 " + repeat("\\'a1\\'e0 ", kSize));
  if (only.empty() || only == "decompress") decompress();
}
