#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/byte_reader.h"

struct UConverter;

// The bridge to ICU's converters, for the charsets and code pages that the
// engine's own tables do not hold.
namespace vestrim::codepage {

// The name under which ICU's converter alias table holds the charset
// `name`, or none when the table does not hold it. The result points into
// ICU's own data and lives as long as the process. `name` is outside input:
// only a short name of ASCII letters, digits and "-_.:" is looked up, so it
// is never taken as a path, a data package or a converter option
// ("ibm-943,swaplfnl").
std::optional<const char*> icu_converter_name(std::string_view name);

// An ICU converter to Unicode. Each unmappable or ill-formed sequence
// becomes one U+FFFD and is counted.
class IcuConverter {
 public:
  // Opens the converter of a name that icu_converter_name gave; none when
  // ICU cannot open it.
  static std::optional<IcuConverter> open(const char* converter_name);

  // Appends the text of `bytes`, read from the converter's initial state, to
  // `out`; gives the number of sequences replaced by U+FFFD.
  std::uint64_t decode(Bytes bytes, std::string& out);

  // Whether `byte` begins a character of more than one byte (only
  // multi-byte converters have such bytes).
  bool is_lead_byte(std::uint8_t byte);

 private:
  struct Close {
    void operator()(UConverter* converter) const;
  };
  explicit IcuConverter(UConverter* converter) : converter_(converter) {}

  std::unique_ptr<UConverter, Close> converter_;
  std::optional<std::array<bool, 256>> lead_bytes_;  // learnt on first use
};

}  // namespace vestrim::codepage
