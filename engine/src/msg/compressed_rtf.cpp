#include "msg/compressed_rtf.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include <fmt/format.h>

#include "msg/limits.h"

namespace vestrim::msg {
namespace {

// [MS-OXRTFCP] 2.1.3.1.1: the header is COMPSIZE, RAWSIZE, COMPTYPE and CRC,
// four little-endian 32-bit fields. COMPSIZE counts the bytes after itself,
// so it covers at least the other three fields.
constexpr std::size_t kHeaderSize = 16;
constexpr std::uint32_t kMinCompSize = 12;
constexpr std::uint32_t kCompTypeStored = 0x414C454D;      // "MELA"
constexpr std::uint32_t kCompTypeCompressed = 0x75465A4C;  // "LZFu"

// [MS-OXRTFCP]: the dictionary is a 4096-byte ring whose first bytes
// hold this RTF prefix; writing starts right after it.
constexpr std::string_view kInitialDictionary =
    "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman "
    "\\fswiss \\fmodern \\fscript \\fdecor MS Sans SerifSymbolArialTimes New "
    "RomanCourier{\\colortbl\\red0\\green0\\blue0\r\n\\par "
    "\\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx";
static_assert(kInitialDictionary.size() == 207);

constexpr std::size_t kDictionarySize = 4096;
constexpr std::size_t kDictionaryMask = kDictionarySize - 1;

// A full run (a control byte and eight two-byte references of up to 17
// bytes each) turns 17 payload bytes into at most 136: no payload yields
// more than eight bytes per byte.
constexpr std::uint64_t kMaxYieldPerByte = 8;

// The dictionary ring with its 12-bit write position. Every index is masked,
// so no offset read from the stream can reach outside it.
class Dictionary {
 public:
  Dictionary() {
    std::copy(kInitialDictionary.begin(), kInitialDictionary.end(), ring_.begin());
  }

  std::size_t write_position() const { return write_; }
  std::uint8_t at(std::size_t position) const { return ring_[position & kDictionaryMask]; }
  void put(std::uint8_t byte) {
    ring_[write_] = byte;
    write_ = (write_ + 1) & kDictionaryMask;
  }

 private:
  std::array<std::uint8_t, kDictionarySize> ring_{};
  std::size_t write_ = kInitialDictionary.size();
};

// [MS-OXRTFCP]: runs of one control byte and eight tokens, least
// significant bit first; a clear bit is a literal byte, a set bit a
// big-endian reference of a 12-bit offset and a 4-bit length less two.
// Decoding stops before the output passes `max_output` bytes; `cut` then
// tells that the stream held more.
DecodedRtf decode_lzfu(Bytes payload, std::uint32_t raw_size, std::uint64_t max_output) {
  DecodedRtf decoded;
  std::vector<std::uint8_t>& out = decoded.rtf;
  out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(
      {raw_size, kMaxRtfReservation, kMaxYieldPerByte * payload.size(), max_output})));
  // One more byte would pass the bound: the stream is cut there.
  const auto full = [&] {
    decoded.cut = out.size() >= max_output;
    return decoded.cut;
  };
  // The stop condition lets a stream end a little past RAWSIZE (the end
  // marker's run) without letting a forged stream run on.
  const std::uint64_t stop_past = raw_size == 0
                                      ? UINT64_MAX
                                      : std::uint64_t{raw_size} + kRtfRawSizeSlack;

  Dictionary dictionary;
  ByteReader in(payload);
  while (in.remaining() > 0) {
    const std::uint8_t control = in.u8();
    for (unsigned bit = 0; bit < 8; ++bit) {
      if ((control & (1u << bit)) == 0) {
        if (in.remaining() == 0) return decoded;
        if (full()) return decoded;
        const std::uint8_t byte = in.u8();
        out.push_back(byte);
        dictionary.put(byte);
      } else {
        // A single byte left over cannot be a reference: ignored.
        if (in.remaining() < 2) return decoded;
        const std::uint16_t reference = in.u16be();
        const std::size_t offset = reference >> 4;
        const std::size_t length = (reference & 0xFu) + 2;
        if (offset == dictionary.write_position()) return decoded;  // the end marker
        // Each byte is written before the next is read, so a reference may
        // overlap the bytes it produces.
        for (std::size_t k = 0; k < length; ++k) {
          if (full()) return decoded;
          const std::uint8_t byte = dictionary.at(offset + k);
          out.push_back(byte);
          dictionary.put(byte);
        }
      }
      if (out.size() > stop_past) return decoded;
    }
  }
  return decoded;
}

}  // namespace

Result<std::vector<std::uint8_t>> decompress_rtf(Bytes stream) {
  Result<DecodedRtf> decoded = decompress_rtf(stream, UINT64_MAX);
  if (!decoded) return std::move(decoded).take_error();
  return std::move(decoded->rtf);
}

Result<DecodedRtf> decompress_rtf(Bytes stream, std::uint64_t max_output) {
  if (stream.size() < kHeaderSize) return Error{"shorter than the 16-byte header"};
  ByteReader header(stream);
  const std::uint32_t comp_size = header.u32le();
  const std::uint32_t raw_size = header.u32le();
  const std::uint32_t comp_type = header.u32le();
  if (comp_size < kMinCompSize) {
    return Error{fmt::format("compressed size {} is below the 12-byte minimum", comp_size)};
  }
  // A COMPSIZE past the end of the stream is no error: the payload runs to
  // the end of what there is.
  const std::uint64_t payload_end = std::min<std::uint64_t>(std::uint64_t{comp_size} + 4, stream.size());
  const Bytes payload =
      bytes::slice(stream, kHeaderSize, static_cast<std::size_t>(payload_end) - kHeaderSize);

  if (comp_type == kCompTypeStored) {
    const std::size_t stored = std::min<std::size_t>(raw_size, payload.size());
    const Bytes rtf = payload.first(static_cast<std::size_t>(std::min<std::uint64_t>(stored, max_output)));
    return DecodedRtf{std::vector<std::uint8_t>(rtf.begin(), rtf.end()), rtf.size() < stored};
  }
  if (comp_type != kCompTypeCompressed) {
    return Error{fmt::format("unknown compression type 0x{:08X}", comp_type)};
  }
  return decode_lzfu(payload, raw_size, max_output);
}

}  // namespace vestrim::msg
