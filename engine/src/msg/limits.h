#pragma once

#include <cstddef>
#include <cstdint>

// Limits of the Outlook message reader and its RTF decoding, in one place.
// A well-formed file never reaches the reader's; they keep a forged
// directory (deep, cyclic, or with storages and streams shared between many
// parents) from exhausting the stack, memory or time.
namespace vestrim::msg {

// Attached messages are parsed this many levels below the file's own
// message, the depth to which a storage can be extracted as a file of its
// own; a message nested deeper keeps its attachment record without being
// parsed. Each level costs three small stack frames: all 64 fit in 256 KiB
// of stack in an optimised build, in 384 KiB under the sanitizers.
inline constexpr unsigned kMaxAttachedMessageDepth = 64;

// The bytes one file's message tree may hold in texts, attachment data and
// extracted attached messages are those of one extraction budget of the
// compound-file module (cfb::ExtractBudget::for_input): 16 times the file's
// size plus 64 MiB. Distinct data in a file is never larger than the file,
// and each level of nesting copies its attached message once more; streams
// that share their sectors can make a small file claim far more, and so can
// a compressed RTF body, which decodes to up to eight times its stream: its
// stream, its RTF and the texts made from them are taken from the same
// budget.

// What one message, recipient or attachment record is charged against that
// bound besides its texts, so that a directory which leads the reader round
// many times cannot build records without end even when they are empty.
inline constexpr std::uint64_t kRecordCost = 1024;

// Directory entries one file's read may walk: listing a message or an
// attachment walks its children, and measuring an attached message's
// subtree before its extraction walks the subtree. This many per entry of
// the directory, plus a small allowance: in a tree each entry is walked once
// as a child and once for each attached message above it, at most the depth
// bound. A directory that leads round a cycle still reaches the depth bound
// when each level holds one attached message.
inline constexpr std::uint64_t kWalksPerEntry = kMaxAttachedMessageDepth + 1;
inline constexpr std::uint64_t kWalkAllowance = 1024;

// The compressed-RTF decoder and the RTF text scanners; everything else they
// do is bounded by the length of their input.

// The decoder reserves its output from the stream's RAWSIZE field, which the
// file controls: a forged size reserves at most this much up front (64 MiB).
// The output still grows past it as bytes are actually produced.
inline constexpr std::uint32_t kMaxRtfReservation = 0x4000000;

// When RAWSIZE is set, decoding stops once the output has grown past RAWSIZE
// plus this slack ([MS-OXRTFCP] streams end a little past RAWSIZE at most).
inline constexpr std::uint32_t kRtfRawSizeSlack = 16;

// A control word whose name is longer than this many letters is read past
// and ignored: none of the words the scanners act on is longer (the longest,
// "colorschememapping", has 18).
inline constexpr std::size_t kMaxRtfControlWordName = 18;

// The character sets of at most this many fonts of one RTF body are kept
// (real documents define a few dozen); later definitions are ignored, so
// that a font table of millions of entries keeps no map of them.
inline constexpr std::size_t kMaxRtfFonts = 4096;

// The "\'hh" escapes of one RTF body are read in at most this many code
// pages, each with a decoder of its own (one may hold an ICU converter);
// escapes in any further page are read as Windows-1252. A document uses one
// or two.
inline constexpr std::size_t kMaxRtfCodePages = 16;

// Consecutive "\'hh" escapes are decoded together, so that the bytes of one
// character in a multi-byte code page stay together; a run this long is
// decoded without waiting for its end.
inline constexpr std::size_t kMaxRtfEscapeRun = 4096;

}  // namespace vestrim::msg
