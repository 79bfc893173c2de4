#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

// Creating a file that is whole whenever it has its final name: a process
// stopped during the write leaves no cut-off file behind under that name.
namespace vestrim::lib {

// A file as byte ranges written one after another (PdfFile::pieces).
using ByteSpans = std::span<const std::span<const std::uint8_t>>;

// How a new file gets its bytes and its final name, best first. A folder
// whose file system cannot do one way falls back to the next; only InPlace
// ever shows a file under its final name before the last byte is written.
enum class WriteWay : std::uint8_t {
  UnnamedThenLink,   // an unnamed file in the folder (O_TMPFILE), given its name with linkat
  HiddenThenLink,    // a new hidden name (O_EXCL), linked to the final name, then removed
  HiddenThenRename,  // the hidden file renamed with RENAME_NOREPLACE: file systems without links (FAT, exFAT)
  InPlace,           // created under the final name with O_EXCL and written there
};

// The final names to try, in turn: n = 1 is the plain name, 2, 3 ... the
// numbered ones. Each is a path in the folder the file is written to.
using NameFor = std::function<std::filesystem::path(std::uint64_t n)>;

struct NewFile {
  std::filesystem::path path;  // the final path written
  std::uint64_t number = 0;    // its n
};

// Writes all of `data` into a new file in `dir` and then gives it the first
// of name_for(first), name_for(first + 1) ... at which nothing exists, not
// even a dangling link: no existing file is replaced or written through.
// `way` is the way to start with and is left at the way that worked, so the
// next file of the same folder does not try again what its file system
// cannot do. On failure returns "<path>: <what>: <reason>", the path being
// the final name concerned (the first one when no name was reached yet),
// and leaves nothing behind.
[[nodiscard]] Result<NewFile> write_new_file(const std::filesystem::path& dir, ByteSpans data, std::uint64_t first,
                                             const NameFor& name_for, WriteWay& way, std::string_view what);

}  // namespace vestrim::lib
