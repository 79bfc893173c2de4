#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace vestrim {

using Bytes = std::span<const std::uint8_t>;

// Bounds-checked reads of fixed-width integers at an offset. A read that
// would fall outside the data gives std::nullopt; the *_or forms give the
// caller's default instead. Nothing here reads outside `data`.
namespace bytes {

inline bool fits(Bytes data, std::size_t offset, std::size_t size) {
  return offset <= data.size() && size <= data.size() - offset;
}

template <class T>
std::optional<T> le(Bytes data, std::size_t offset) {
  if (!fits(data, offset, sizeof(T))) return std::nullopt;
  std::uint64_t v = 0;
  for (std::size_t i = sizeof(T); i-- > 0;) v = (v << 8) | data[offset + i];
  return static_cast<T>(v);
}

template <class T>
std::optional<T> be(Bytes data, std::size_t offset) {
  if (!fits(data, offset, sizeof(T))) return std::nullopt;
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) v = (v << 8) | data[offset + i];
  return static_cast<T>(v);
}

template <class T>
T le_or(Bytes data, std::size_t offset, T fallback) {
  return le<T>(data, offset).value_or(fallback);
}

template <class T>
T be_or(Bytes data, std::size_t offset, T fallback) {
  return be<T>(data, offset).value_or(fallback);
}

// The `size` bytes at `offset`, or an empty span when they do not all fit.
inline Bytes slice(Bytes data, std::size_t offset, std::size_t size) {
  if (!fits(data, offset, size)) return {};
  return data.subspan(offset, size);
}

}  // namespace bytes

// A cursor over untrusted bytes. A failed read sets a sticky error, returns
// zero (or an empty span) and leaves the offset where it was, so a parser can
// read a whole record and check `ok()` once at the end.
class ByteReader {
 public:
  explicit ByteReader(Bytes data, std::size_t offset = 0) : data_(data), offset_(offset) {
    if (offset > data.size()) failed_ = true;
  }

  bool ok() const { return !failed_; }
  std::size_t offset() const { return offset_; }
  std::size_t remaining() const { return offset_ <= data_.size() ? data_.size() - offset_ : 0; }
  Bytes data() const { return data_; }

  bool seek(std::size_t offset) {
    if (offset > data_.size()) { failed_ = true; return false; }
    offset_ = offset;
    return true;
  }
  bool skip(std::size_t count) {
    if (count > remaining()) { failed_ = true; return false; }
    offset_ += count;
    return true;
  }

  std::uint8_t u8() { return take<std::uint8_t>(false); }
  std::uint16_t u16le() { return take<std::uint16_t>(false); }
  std::uint32_t u32le() { return take<std::uint32_t>(false); }
  std::uint64_t u64le() { return take<std::uint64_t>(false); }
  std::uint16_t u16be() { return take<std::uint16_t>(true); }
  std::uint32_t u32be() { return take<std::uint32_t>(true); }
  std::int16_t i16be() { return static_cast<std::int16_t>(u16be()); }

  Bytes take_bytes(std::size_t count) {
    if (count > remaining()) { failed_ = true; return {}; }
    Bytes out = data_.subspan(offset_, count);
    offset_ += count;
    return out;
  }

 private:
  template <class T>
  T take(bool big_endian) {
    auto v = big_endian ? bytes::be<T>(data_, offset_) : bytes::le<T>(data_, offset_);
    if (!v) { failed_ = true; return 0; }
    offset_ += sizeof(T);
    return *v;
  }

  Bytes data_;
  std::size_t offset_ = 0;
  bool failed_ = false;
};

}  // namespace vestrim
