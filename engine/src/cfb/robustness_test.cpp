// Random and mutated compound files: every outcome is a value, never a
// crash, a hang or a runaway allocation (run under the sanitizers too).
#include <gtest/gtest.h>

#include <random>

#include "cfb/cfb_file.h"
#include "cfb/testing/msg_builder.h"
#include "cfb/testing/read_everything.h"

namespace vestrim::cfb {
namespace {

using Blob = std::vector<std::uint8_t>;

// The seed holds one recipient, an attachment with an attached message, and a binary attachment.
// The 4200- and 5000-byte streams exceed 4096, so they lie in regular sectors while the small text
// streams do not.
Blob seed_message() {
  testing::MsgObject inner;
  inner.text(0x0037, "inner").binary(0x1009, Blob(4200, 3));
  testing::MsgObject message;
  message.text(0x0037, "subject").text(0x1000, "body");
  message.recipient(testing::MsgObject{}.text(0x3001, "Ann"));
  message.attachment(testing::MsgObject{}.int32(0x3705, 5).embed(inner));
  message.attachment(testing::MsgObject{}.binary(0x3701, Blob(5000, 7)));
  return testing::build_msg(message);
}

TEST(Robustness, MutatedMessagesNeverCrash) {
  const Blob seed = seed_message();
  // A fixed seed makes every round reproducible when a failure needs replaying.
  std::mt19937 rng(20240601);
  for (int round = 0; round < 3000; ++round) {
    Blob bytes = seed;
    const int edits = 1 + static_cast<int>(rng() % 8);
    for (int e = 0; e < edits; ++e) {
      // Each edit picks its position from the current size, which earlier truncations may have
      // shrunk.
      const std::size_t at = rng() % bytes.size();
      switch (rng() % 4) {
        case 0: bytes[at] = static_cast<std::uint8_t>(rng()); break;
        case 1:  // a plausible id or size planted on a 4-byte boundary
          // `at & ~3` rounds down to a 4-byte boundary; for example, at = 1031 writes bytes 1028
          // to 1031. Two rounds in three use a value below 64, which lands inside the small file
          // as a sector or entry id.
          for (std::size_t k = 0; k < 4 && (at & ~std::size_t{3}) + k < bytes.size(); ++k) {
            const std::uint32_t v = rng() % 3 ? static_cast<std::uint32_t>(rng() % 64) : static_cast<std::uint32_t>(rng());
            bytes[(at & ~std::size_t{3}) + k] = static_cast<std::uint8_t>(v >> (8 * k));
          }
          break;
        // The file keeps at least one byte, so `rng() % bytes.size()` in later edits never divides
        // by zero.
        case 2: bytes.resize(std::max<std::size_t>(at, 1)); break;
        default: bytes[at] ^= 0x80; break;
      }
    }
    testing::read_everything(bytes);
  }
}

TEST(Robustness, RandomBytesBehindAValidHeader) {
  const Blob seed = seed_message();
  std::mt19937 rng(7);
  for (int round = 0; round < 500; ++round) {
    // The length ranges over 512 to 8703 bytes, so the header copy below always fits.
    Blob bytes(512 + rng() % 8192);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(rng());
    // The copy takes the header through its first 0 to 3 DIFAT entries, followed by random
    // sectors.
    std::copy(seed.begin(), seed.begin() + 0x4C + 4 * (rng() % 4), bytes.begin());
    // Odd rounds force a 4096-byte sector shift under a header whose other fields were written for
    // the seed's own layout.
    if (round % 2) bytes[0x1E] = 12;
    testing::read_everything(bytes);
  }
}

}  // namespace
}  // namespace vestrim::cfb
