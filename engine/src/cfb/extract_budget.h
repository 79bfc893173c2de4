#pragma once

#include <cstdint>

#include "cfb/limits.h"

namespace vestrim::cfb {

// How many bytes the storage extractions from one input file may hold. An
// extraction takes from the budget what it collects (stream data, paths and
// their records, counted as they are collected) and keeps taken the size of
// the file it returns; when the budget runs out the extraction fails. One
// budget handed to every extraction from one file (each attached message of
// an Outlook message, at any depth) bounds them all together.
class ExtractBudget {
 public:
  explicit ExtractBudget(std::uint64_t limit) : left_(limit) {}

  // The budget for an input of `input_size` bytes: kExtractBytesPerInputByte
  // times its size plus kExtractBaseBytes.
  static ExtractBudget for_input(std::uint64_t input_size) {
    const std::uint64_t most = (UINT64_MAX - kExtractBaseBytes) / kExtractBytesPerInputByte;
    return ExtractBudget(input_size > most ? UINT64_MAX
                                           : input_size * kExtractBytesPerInputByte + kExtractBaseBytes);
  }

  // Takes `bytes`; false, taking nothing, when fewer are left.
  [[nodiscard]] bool take(std::uint64_t bytes) {
    if (bytes > left_) return false;
    left_ -= bytes;
    return true;
  }

  // Returns bytes taken earlier, once what they counted is freed.
  void give_back(std::uint64_t bytes) { left_ += bytes; }

  std::uint64_t left() const { return left_; }

 private:
  std::uint64_t left_;
};

}  // namespace vestrim::cfb
