#pragma once

// Helpers shared by the reader's tests: building .msg files with the
// compound-file module's test builder and reading them back.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cfb/testing/msg_builder.h"
#include "msg/msg_reader.h"

namespace vestrim::msg::testing {

using cfb::testing::MsgObject;
using Blob = std::vector<std::uint8_t>;

inline Blob blob(std::string_view bytes) { return Blob(bytes.begin(), bytes.end()); }

// A compressed-RTF property holding `rtf` uncompressed ([MS-OXRTFCP] 2.1.3.1,
// COMPTYPE "MELA").
inline Blob stored_rtf(std::string_view rtf) {
  Blob out;
  const auto put = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  put(static_cast<std::uint32_t>(rtf.size() + 12));
  put(static_cast<std::uint32_t>(rtf.size()));
  put(0x414C454D);  // "MELA"
  put(0);           // CRC, not checked
  out.insert(out.end(), rtf.begin(), rtf.end());
  return out;
}

// The message of a built file; fails the test when the file does not read.
inline MsgMessage read_built(const MsgObject& message) {
  const Blob file = cfb::testing::build_msg(message);
  Result<MsgMessage> read = read_msg(file);
  EXPECT_TRUE(read.ok()) << (read.ok() ? "" : read.error());
  return read.ok() ? std::move(read).value() : MsgMessage{};
}

}  // namespace vestrim::msg::testing
