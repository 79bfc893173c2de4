/*
 * Turns a message object's fixed properties into the typed answers the reader needs: integers,
 * non-zero times, flags and the pair of code pages for 8-bit strings and HTML. Each lookup runs
 * over the span from read_fixed_properties and takes the first entry with a usable kind.
 * choose_code_pages builds on find_int and windows_code_page_of. is_blank and first_non_blank
 * choose among candidate texts.
 */
#include "msg/property_lookup.h"

#include "base/text.h"
#include "msg/property_ids.h"

namespace vestrim::msg {
namespace {

// Maps one internet code page to the Windows code page of the same script.
struct ScriptPage {
  std::uint32_t internet;
  std::uint32_t windows;
};

// Outlook stores a message's 8-bit strings in the Windows code page of the
// script of the charset it was sent in.
constexpr ScriptPage kWindowsPageOfScript[] = {
    {50220, 932},  {50221, 932},  {50222, 932},  {51932, 932},   // ISO-2022-JP, EUC-JP
    {50225, 949},  {51949, 949},                                 // ISO-2022-KR, EUC-KR
    {52936, 936},  {54936, 936},                                 // HZ, GB18030
    {20866, 1251}, {21866, 1251}, {28595, 1251},                 // KOI8-R, KOI8-U, ISO-8859-5
    {28591, 1252}, {28605, 1252},                                // ISO-8859-1, ISO-8859-15
    {28592, 1250}, {28597, 1253}, {28599, 1254},                 // ISO-8859-2, -7, -9
    {28598, 1255}, {38598, 1255},                                // ISO-8859-8, ISO-8859-8-I
    {28596, 1256}, {28594, 1257}, {28603, 1257},                 // ISO-8859-6, -4, -13
};

}  // namespace

std::optional<std::int32_t> find_int(std::span<const FixedProperty> fixed, std::uint16_t id) {
  const FixedProperty* p = find_fixed(fixed, id, {FixedValue::Kind::Int, FixedValue::Kind::Long});
  if (!p) return std::nullopt;
  if (const std::optional<std::int32_t> v = p->value.as_int()) return v;
  // For a Long, only the low 32 bits are kept and read as signed. For example, a Long of
  // 0x10000FDE9 gives 65001. The value_or(0) is never used, because find_fixed only accepted Int
  // or Long.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p->value.as_long().value_or(0) & 0xFFFFFFFF));
}

// Unlike the other lookups, this one does not stop at the first entry of the id. It passes over
// entries that are not Time or that are 0, so an unset time followed by a set one gives the set
// one.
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
  // The entry is an Int here, and any non-zero value counts as true.
  return p->value.as_int().value_or(0) != 0;
}

// A linear search of the table. For example, 20866 gives 1251, while 65001 is not in the table and
// gives 65001.
std::uint32_t windows_code_page_of(std::uint32_t internet_code_page) {
  for (const ScriptPage& page : kWindowsPageOfScript) {
    if (page.internet == internet_code_page) return page.windows;
  }
  return internet_code_page;
}

MsgCodePages choose_code_pages(std::span<const FixedProperty> fixed) {
  const std::optional<std::int32_t> message = find_int(fixed, prop::kMessageCodepage);
  const std::optional<std::int32_t> internet = find_int(fixed, prop::kInternetCodepage);
  // Stored signed; a code page is its 32 bits read unsigned (-1 is 4294967295).
  const auto page = [](std::optional<std::int32_t> value) { return static_cast<std::uint32_t>(*value); };
  MsgCodePages pages;
  // For example, with only 0x3FDE = 20866, the message page becomes 1251 and the HTML page 20866.
  // With neither property present, both keep the 1252 default.
  if (message) {
    pages.message = page(message);
  } else if (internet) {
    pages.message = windows_code_page_of(page(internet));
  }
  if (internet) {
    pages.html = page(internet);
  } else if (message) {
    pages.html = page(message);
  }
  return pages;
}

bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

std::string first_non_blank(std::initializer_list<std::string*> texts) {
  for (std::string* text : texts) {
    // The chosen string is moved from, so the caller's original is left unspecified. Every pointer
    // must be non-null, because each one is dereferenced until a non-blank text is found.
    if (!is_blank(*text)) return std::move(*text);
  }
  return {};
}

}  // namespace vestrim::msg
