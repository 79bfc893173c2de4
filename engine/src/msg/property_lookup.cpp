#include "msg/property_lookup.h"

#include "base/text.h"
#include "msg/property_ids.h"

namespace vestrim::msg {
namespace {

constexpr std::uint32_t kDefaultCodePage = 1252;

}  // namespace

std::optional<std::int32_t> find_int(std::span<const FixedProperty> fixed, std::uint16_t id) {
  const FixedProperty* p = find_fixed(fixed, id, {FixedValue::Kind::Int, FixedValue::Kind::Long});
  if (!p) return std::nullopt;
  if (const std::optional<std::int32_t> v = p->value.as_int()) return v;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p->value.as_long().value_or(0) & 0xFFFFFFFF));
}

std::optional<std::uint64_t> find_time(std::span<const FixedProperty> fixed, std::uint16_t id) {
  for (const FixedProperty& p : fixed) {
    if (p.id != id) continue;
    if (const std::optional<std::uint64_t> time = p.value.as_time(); time && *time != 0) return time;
  }
  return std::nullopt;
}

std::optional<bool> find_flag(std::span<const FixedProperty> fixed, std::uint16_t id) {
  const FixedProperty* p = find_fixed(fixed, id, {FixedValue::Kind::Bool, FixedValue::Kind::Int});
  if (!p) return std::nullopt;
  if (const std::optional<bool> v = p->value.as_bool()) return v;
  return p->value.as_int().value_or(0) != 0;
}

MsgCodePages choose_code_pages(std::span<const FixedProperty> fixed) {
  const std::optional<std::int32_t> message = find_int(fixed, prop::kMessageCodepage);
  const std::optional<std::int32_t> internet = find_int(fixed, prop::kInternetCodepage);
  // Stored signed; a code page is its 32 bits read unsigned (-1 is 4294967295).
  const auto page = [](std::optional<std::int32_t> first, std::optional<std::int32_t> second) {
    if (first) return static_cast<std::uint32_t>(*first);
    if (second) return static_cast<std::uint32_t>(*second);
    return kDefaultCodePage;
  };
  return {page(message, internet), page(internet, message)};
}

bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

std::string first_non_blank(std::initializer_list<std::string*> texts) {
  for (std::string* text : texts) {
    if (!is_blank(*text)) return std::move(*text);
  }
  return {};
}

}  // namespace vestrim::msg
