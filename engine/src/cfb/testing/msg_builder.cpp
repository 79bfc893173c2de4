/*
 * Builds Outlook-shaped compound files for tests. MsgObject gathers fixed properties, named
 * streams, recipients, attachments and attached messages through chained setters that return the
 * object itself. msg_streams walks that tree recursively with add_object, turning each object into
 * CfbStream paths under its parent's path and writing each property stream header at its level.
 * build_msg hands those streams to build_cfb and returns an empty vector when the writer refuses
 * them.
 */
#include "cfb/testing/msg_builder.h"

#include <fmt/format.h>

#include "cfb/utf16.h"

namespace vestrim::cfb::testing {
namespace {

// The level picks the property header size: 32 bytes for the top-level message, 24 for an attached
// message and 8 for a recipient or attachment.
enum class Level { kTopLevel, kEmbedded, kSubObject };

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// [MS-OXMSG] 2.4.1: the header of the property stream, then 16 bytes per
// fixed property.
std::vector<std::uint8_t> properties(const MsgObject& object, Level level) {
  // The first 8 bytes are reserved and stay zero.
  std::vector<std::uint8_t> out(8, 0);
  if (level != Level::kSubObject) {
    const auto recipients = static_cast<std::uint32_t>(object.recipients.size());
    const auto attachments = static_cast<std::uint32_t>(object.attachments.size());
    // Each count is written twice, as the next id and then as the count. For 2 recipients and 1
    // attachment this gives 2, 1, 2, 1.
    put_u32(out, recipients);
    put_u32(out, attachments);
    put_u32(out, recipients);
    put_u32(out, attachments);
    // Only the top level pads 24 bytes to 32. So a top-level object with two fixed properties
    // yields 32 + 2 * 16 = 64 bytes.
    if (level == Level::kTopLevel) out.resize(32, 0);
  }
  for (const MsgObject::Fixed& f : object.fixed) {
    // The property tag places the id in the high 16 bits; for example, id 0x3705 with type 0x0003
    // gives 0x37050003.
    put_u32(out, f.type | (std::uint32_t{f.id} << 16));
    put_u32(out, 6);  // readable and writable
    put_u32(out, static_cast<std::uint32_t>(f.value));
    put_u32(out, static_cast<std::uint32_t>(f.value >> 32));
  }
  return out;
}

void add_object(std::vector<CfbStream>& out, const MsgObject& object, const CfbPath& path, Level level) {
  auto add = [&](const std::string& name, std::vector<std::uint8_t> data) {
    CfbPath full = path;
    full.push_back(name);
    out.push_back({std::move(full), std::move(data)});
  };
  // Within a storage, the property stream comes first, then the named streams in insertion order,
  // then recipients, attachments and attached messages.
  if (object.properties_stream) add("__properties_version1.0", properties(object, level));
  for (const auto& [name, data] : object.streams) add(name, data);
  auto child = [&](const std::string& name) {
    CfbPath full = path;
    full.push_back(name);
    return full;
  };
  for (std::size_t i = 0; i < object.recipients.size(); ++i) {
    // The index is formatted as eight upper-case hex digits, so recipient 10 becomes
    // "__recip_version1.0_#0000000A".
    add_object(out, object.recipients[i], child(fmt::format("__recip_version1.0_#{:08X}", i)), Level::kSubObject);
  }
  for (std::size_t i = 0; i < object.attachments.size(); ++i) {
    add_object(out, object.attachments[i], child(fmt::format("__attach_version1.0_#{:08X}", i)), Level::kSubObject);
  }
  for (const MsgObject& message : object.embedded) {
    // Every attached message goes under the same storage name.
    add_object(out, message, child("__substg1.0_3701000D"), Level::kEmbedded);
  }
}

}  // namespace

std::string substg_name(std::uint16_t id, std::uint16_t type) {
  return fmt::format("__substg1.0_{:04X}{:04X}", id, type);
}

std::vector<std::uint8_t> utf16le(std::string_view utf8) {
  std::vector<std::uint8_t> out;
  append_utf16le(out, utf8, SIZE_MAX);
  return out;
}

MsgObject& MsgObject::text(std::uint16_t id, std::string_view utf8) {
  return stream(substg_name(id, 0x001F), utf16le(utf8));
}

MsgObject& MsgObject::text8(std::uint16_t id, std::string_view bytes) {
  // The bytes are stored as given, with no encoding conversion.
  const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes.data());
  return stream(substg_name(id, 0x001E), std::span<const std::uint8_t>(begin, bytes.size()));
}

MsgObject& MsgObject::binary(std::uint16_t id, std::span<const std::uint8_t> bytes) {
  return stream(substg_name(id, 0x0102), bytes);
}

MsgObject& MsgObject::int32(std::uint16_t id, std::int32_t value) {
  return prop(id, 0x0003, static_cast<std::uint32_t>(value));
}

MsgObject& MsgObject::boolean(std::uint16_t id, bool value) { return prop(id, 0x000B, value ? 1 : 0); }

MsgObject& MsgObject::time(std::uint16_t id, std::uint64_t filetime) { return prop(id, 0x0040, filetime); }

MsgObject& MsgObject::prop(std::uint16_t id, std::uint16_t type, std::uint64_t value) {
  fixed.push_back({id, type, value});
  return *this;
}

MsgObject& MsgObject::stream(std::string name, std::span<const std::uint8_t> bytes) {
  streams.emplace_back(std::move(name), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  return *this;
}

MsgObject& MsgObject::recipient(MsgObject r) {
  recipients.push_back(std::move(r));
  return *this;
}

MsgObject& MsgObject::attachment(MsgObject a) {
  attachments.push_back(std::move(a));
  return *this;
}

MsgObject& MsgObject::embed(MsgObject message) {
  embedded.push_back(std::move(message));
  return *this;
}

std::vector<CfbStream> msg_streams(const MsgObject& message) {
  std::vector<CfbStream> out;
  add_object(out, message, {}, Level::kTopLevel);
  return out;
}

std::vector<std::uint8_t> build_msg(const MsgObject& message) {
  Result<std::vector<std::uint8_t>> file = build_cfb(msg_streams(message));
  // A test description too large for a header-only FAT builds no file.
  return file ? std::move(file).value() : std::vector<std::uint8_t>{};
}

}  // namespace vestrim::cfb::testing
