#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "msg/property_stream.h"

// Reading the properties of one message object as the reader uses them.
namespace vestrim::msg {

// The first entry of `id` that is an `Int`, or a `Long` (its low 32 bits).
std::optional<std::int32_t> find_int(std::span<const FixedProperty> fixed, std::uint16_t id);

// The first entry of `id` that is a `Time` other than 0 (0 means unset).
std::optional<std::uint64_t> find_time(std::span<const FixedProperty> fixed, std::uint16_t id);

// The first entry of `id` that is a `Bool`, or an `Int` (true when not 0).
std::optional<bool> find_flag(std::span<const FixedProperty> fixed, std::uint16_t id);

// The code pages of one message's 8-bit strings and of its HTML body:
// PidTagMessageCodepage (0x3FFD) and PidTagInternetCodepage (0x3FDE), each
// the other's fallback, else Windows-1252. The internet code page names the
// charset of the mail as sent (ISO-2022-JP, KOI8-R, ISO-8859-2, ...); the
// message's 8-bit strings taken from it are in the Windows code page of the
// same script.
struct MsgCodePages {
  std::uint32_t message = 1252;
  std::uint32_t html = 1252;
};
MsgCodePages choose_code_pages(std::span<const FixedProperty> fixed);

// The Windows code page of the script of an internet code page; any other
// page is itself.
std::uint32_t windows_code_page_of(std::uint32_t internet_code_page);

// Empty, or only Unicode White_Space characters.
bool is_blank(std::string_view text);

// The first of `texts` that is not blank, moved out whole (not trimmed); the
// empty text when all are blank.
std::string first_non_blank(std::initializer_list<std::string*> texts);

}  // namespace vestrim::msg
