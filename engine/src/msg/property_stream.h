#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "cfb/cfb_file.h"

// The two forms in which an Outlook message object stores its MAPI
// properties ([MS-OXMSG] 2.4): fixed-length values packed into
// "__properties_version1.0", and one "__substg1.0_IIIITTTT" stream for each
// variable-length property.
namespace vestrim::msg {

// Property types ([MS-OXCDATA] 2.11.1) that the reader meets.
inline constexpr std::uint16_t kTypeInt16 = 0x0002;
inline constexpr std::uint16_t kTypeInt32 = 0x0003;
inline constexpr std::uint16_t kTypeObject = 0x000D;
inline constexpr std::uint16_t kTypeBool = 0x000B;
inline constexpr std::uint16_t kTypeInt64 = 0x0014;
inline constexpr std::uint16_t kTypeString8 = 0x001E;
inline constexpr std::uint16_t kTypeUnicode = 0x001F;
inline constexpr std::uint16_t kTypeTime = 0x0040;
inline constexpr std::uint16_t kTypeBinary = 0x0102;

// Sizes of the header of "__properties_version1.0" ([MS-OXMSG] 2.4.1): the
// caller knows which kind of storage it reads.
inline constexpr std::size_t kTopLevelHeaderSize = 32;
inline constexpr std::size_t kEmbeddedHeaderSize = 24;
inline constexpr std::size_t kRecipientOrAttachmentHeaderSize = 8;

inline constexpr char kFixedPropertiesStream[] = "__properties_version1.0";

// The value of one fixed-length property.
class FixedValue {
 public:
  enum class Kind : std::uint8_t {
    Int,   // types 0x0002 (sign-extended) and 0x0003
    Bool,  // type 0x000B
    Time,  // type 0x0040: a FILETIME, 100 ns intervals since 1601-01-01 UTC
    Long,  // type 0x0014
  };

  static FixedValue of_int(std::int32_t value) { return FixedValue(Value(std::in_place_index<0>, value)); }
  static FixedValue of_bool(bool value) { return FixedValue(Value(std::in_place_index<1>, value)); }
  static FixedValue of_time(std::uint64_t filetime) { return FixedValue(Value(std::in_place_index<2>, filetime)); }
  static FixedValue of_long(std::int64_t value) { return FixedValue(Value(std::in_place_index<3>, value)); }

  Kind kind() const { return static_cast<Kind>(value_.index()); }
  // The value when it is of that kind.
  std::optional<std::int32_t> as_int() const { return get<0>(); }
  std::optional<bool> as_bool() const { return get<1>(); }
  std::optional<std::uint64_t> as_time() const { return get<2>(); }
  std::optional<std::int64_t> as_long() const { return get<3>(); }

  friend bool operator==(const FixedValue&, const FixedValue&) = default;

 private:
  using Value = std::variant<std::int32_t, bool, std::uint64_t, std::int64_t>;
  explicit FixedValue(Value value) : value_(value) {}
  template <std::size_t I>
  std::optional<std::variant_alternative_t<I, Value>> get() const {
    if (value_.index() != I) return std::nullopt;
    return std::get<I>(value_);
  }

  Value value_;
};

// One 16-byte entry of "__properties_version1.0".
struct FixedProperty {
  std::uint16_t id = 0;
  std::uint16_t prop_type = 0;  // as stored
  FixedValue value = FixedValue::of_int(0);

  friend bool operator==(const FixedProperty&, const FixedProperty&) = default;
};

// The fixed properties of the storage at `path`, in stream order with
// repeated ids kept; entries of types other than Int, Bool, Time and Long
// are skipped. A missing stream gives none.
std::vector<FixedProperty> read_fixed_properties(const cfb::CfbFile& cfb, const cfb::CfbPath& path,
                                                 std::size_t header_size);

// The first entry with `id` whose value is of one of the `accepted` kinds;
// entries of that id with other kinds are passed over.
const FixedProperty* find_fixed(std::span<const FixedProperty> properties, std::uint16_t id,
                                std::initializer_list<FixedValue::Kind> accepted);

// "__substg1.0_" followed by the id and the type as four upper-case
// hexadecimal digits each.
std::string property_stream_name(std::uint16_t id, std::uint16_t prop_type);

// The bytes of the property stream of `id` and `prop_type` in the storage at
// `path`; nothing when there is no such stream.
std::optional<std::vector<std::uint8_t>> read_property_stream(const cfb::CfbFile& cfb, const cfb::CfbPath& path,
                                                              std::uint16_t id, std::uint16_t prop_type);

}  // namespace vestrim::msg
