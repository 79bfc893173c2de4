#include "codepage/icu_converter.h"

#include <algorithm>

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/utf16.h>

#include "base/utf8.h"
#include "codepage/limits.h"

namespace vestrim::codepage {
namespace {

bool is_name_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == ':';
}

// Each sequence ICU cannot map, or finds ill-formed, becomes one U+FFFD
// (never ICU's U+001A substitute of some single-byte pages) and is counted
// in the std::uint64_t that `context` points to.
void U_CALLCONV replace_and_count(const void* context, UConverterToUnicodeArgs* args, const char*, int32_t,
                                  UConverterCallbackReason reason, UErrorCode* status) {
  if (reason != UCNV_UNASSIGNED && reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR) return;
  ++*static_cast<std::uint64_t*>(const_cast<void*>(context));
  *status = U_ZERO_ERROR;
  static constexpr UChar kReplacement = 0xFFFD;
  ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, status);
}

// Appends UTF-16 code units as UTF-8. A high surrogate at the end of the
// units waits in `high` for the next call.
void append_utf16(const UChar* units, const UChar* end, char32_t& high, std::string& out) {
  for (; units != end; ++units) {
    const char32_t unit = *units;
    if (high != 0) {
      if (U16_IS_TRAIL(unit)) {
        append_utf8(out, U16_GET_SUPPLEMENTARY(high, unit));
        high = 0;
        continue;
      }
      append_utf8(out, kReplacementChar);
      high = 0;
    }
    if (U16_IS_LEAD(unit)) {
      high = unit;
    } else {
      append_utf8(out, unit);  // a lone trail surrogate comes out as U+FFFD
    }
  }
}

}  // namespace

std::optional<const char*> icu_converter_name(std::string_view name) {
  if (name.empty() || name.size() > kMaxCharsetName || !std::all_of(name.begin(), name.end(), is_name_character)) {
    return std::nullopt;
  }
  const std::string terminated(name);
  UErrorCode status = U_ZERO_ERROR;
  // Alias 0 is the converter's own name; an ambiguous alias gives the
  // converter that ICU prefers, with a warning only.
  const char* converter = ucnv_getAlias(terminated.c_str(), 0, &status);
  if (U_FAILURE(status) || converter == nullptr) return std::nullopt;
  return converter;
}

void IcuConverter::Close::operator()(UConverter* converter) const { ucnv_close(converter); }

std::optional<IcuConverter> IcuConverter::open(const char* converter_name) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(converter_name, &status);
  if (U_FAILURE(status) || converter == nullptr) {
    if (converter != nullptr) ucnv_close(converter);
    return std::nullopt;
  }
  return IcuConverter(converter);
}

std::uint64_t IcuConverter::decode(Bytes bytes, std::string& out) {
  if (bytes.empty()) return 0;
  UConverter* converter = converter_.get();
  ucnv_resetToUnicode(converter);
  std::uint64_t replaced = 0;
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setToUCallBack(converter, replace_and_count, &replaced, nullptr, nullptr, &status);
  if (U_FAILURE(status)) return 0;
  reserve_more(out, bytes.size());

  std::array<UChar, kIcuChunkUnits> units;
  char32_t high = 0;
  const char* source = reinterpret_cast<const char*>(bytes.data());
  const char* const end = source + bytes.size();
  while (source != end) {
    // ICU takes at most 2 GiB at once; a longer input is fed in slices.
    const char* const limit = source + std::min<std::size_t>(static_cast<std::size_t>(end - source), kIcuSliceBytes);
    const bool last = limit == end;
    do {
      UChar* target = units.data();
      status = U_ZERO_ERROR;
      ucnv_toUnicode(converter, &target, units.data() + units.size(), &source, limit, nullptr, last, &status);
      append_utf16(units.data(), target, high, out);
    } while (status == U_BUFFER_OVERFLOW_ERROR);
    if (U_FAILURE(status)) {
      // Nothing the callback leaves fails, but nothing is lost if it did:
      // the rest is one replaced sequence.
      if (source != end) {
        append_utf8(out, kReplacementChar);
        ++replaced;
      }
      break;
    }
  }
  if (high != 0) append_utf8(out, kReplacementChar);
  return replaced;
}

bool IcuConverter::is_lead_byte(std::uint8_t byte) {
  if (!lead_bytes_) {
    std::array<bool, 256> leads{};
    UBool starters[256] = {};
    UErrorCode status = U_ZERO_ERROR;
    // Only multi-byte converters have starter bytes; for any other the
    // call fails and no byte leads.
    ucnv_getStarters(converter_.get(), starters, &status);
    if (U_SUCCESS(status)) {
      for (std::size_t b = 0; b < leads.size(); ++b) leads[b] = starters[b] != 0;
    }
    lead_bytes_ = leads;
  }
  return (*lead_bytes_)[byte];
}

}  // namespace vestrim::codepage
