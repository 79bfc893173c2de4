/*
 * Reads the two places an MSG storage keeps its properties. read_fixed_properties skips the
 * storage's header and decodes the 16-byte entries of "__properties_version1.0" into typed
 * FixedValues, dropping entries of unknown types. find_fixed picks the first entry of an id with
 * an accepted kind. property_stream_name and read_property_stream find the per-property
 * "__substg1.0_" streams.
 */
#include "msg/property_stream.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/byte_reader.h"

namespace vestrim::msg {
namespace {

// Each entry holds the type (2 bytes), the id (2), flags (4) and an 8-byte value.
constexpr std::size_t kFixedEntrySize = 16;
constexpr std::size_t kValueOffset = 8;

// Each value is read little-endian from the start of the 8 bytes, with 0 when bytes are missing.
// Any type not listed gives nothing, and the caller drops that entry.
std::optional<FixedValue> read_value(std::uint16_t prop_type, Bytes value) {
  switch (prop_type) {
    case kTypeInt16:
      // The 16-bit value is read unsigned and then cast to int16, which sign-extends it into the
      // int32. For example, 0xFFFF gives -1, and the upper six bytes are ignored.
      return FixedValue::of_int(static_cast<std::int16_t>(bytes::le_or<std::uint16_t>(value, 0, 0)));
    case kTypeInt32:
      return FixedValue::of_int(static_cast<std::int32_t>(bytes::le_or<std::uint32_t>(value, 0, 0)));
    case kTypeBool:
      // Only the first byte counts; writers leave the others as they like.
      return FixedValue::of_bool(bytes::le_or<std::uint8_t>(value, 0, 0) != 0);
    case kTypeInt64:
      return FixedValue::of_long(static_cast<std::int64_t>(bytes::le_or<std::uint64_t>(value, 0, 0)));
    case kTypeTime:
      return FixedValue::of_time(bytes::le_or<std::uint64_t>(value, 0, 0));
    default:
      return std::nullopt;
  }
}

}  // namespace

std::vector<FixedProperty> read_fixed_properties(const cfb::CfbFile& cfb, const cfb::CfbPath& path,
                                                 std::size_t header_size) {
  cfb::CfbPath stream_path = path;
  stream_path.emplace_back(kFixedPropertiesStream);
  const std::optional<std::vector<std::uint8_t>> stream = cfb.read_stream(stream_path);
  std::vector<FixedProperty> properties;
  // A stream no longer than its header gives nothing. For example, 32 bytes with a 32-byte header
  // gives no entries.
  if (!stream || stream->size() <= header_size) return properties;
  const Bytes data(*stream);
  // A trailing partial entry is dropped. For example, 47 bytes with a 32-byte header leaves 15
  // bytes and 0 entries.
  const std::size_t count = (data.size() - header_size) / kFixedEntrySize;
  properties.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    ByteReader entry(bytes::slice(data, header_size + k * kFixedEntrySize, kFixedEntrySize));
    const std::uint16_t prop_type = entry.u16le();
    const std::uint16_t id = entry.u16le();
    // Moves past the 4 flag bytes to the value at offset 8.
    entry.skip(kValueOffset - 4);  // flags
    if (!entry.ok()) break;
    if (std::optional<FixedValue> value = read_value(prop_type, entry.take_bytes(8))) {
      properties.push_back({id, prop_type, *value});
    }
  }
  return properties;
}

const FixedProperty* find_fixed(std::span<const FixedProperty> properties, std::uint16_t id,
                                std::initializer_list<FixedValue::Kind> accepted) {
  for (const FixedProperty& p : properties) {
    if (p.id == id && std::find(accepted.begin(), accepted.end(), p.value.kind()) != accepted.end()) return &p;
  }
  return nullptr;
}

std::string property_stream_name(std::uint16_t id, std::uint16_t prop_type) {
  // For example, id 0x3701 with type 0x0102 gives "__substg1.0_37010102"; the hex digits are
  // always upper-case.
  return fmt::format("__substg1.0_{:04X}{:04X}", id, prop_type);
}

std::optional<std::vector<std::uint8_t>> read_property_stream(const cfb::CfbFile& cfb, const cfb::CfbPath& path,
                                                              std::uint16_t id, std::uint16_t prop_type) {
  cfb::CfbPath stream_path = path;
  stream_path.push_back(property_stream_name(id, prop_type));
  return cfb.read_stream(stream_path);
}

}  // namespace vestrim::msg
