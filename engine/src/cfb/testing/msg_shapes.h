#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Outlook files of shapes that make a small file claim far more memory than
// it holds, laid out by hand ([MS-CFB] version 4: 4096-byte sectors, a mini
// stream cutoff of 0, so every stream lies in regular sectors) so that they
// can be larger than the project's writer allows (109 FAT sectors of 512
// bytes, about 7 MB). Used by tests and by the benchmark program that
// measures the peak memory of a conversion. Empty when the file would need
// more FAT sectors than the header lists (some 450 MB).
namespace vestrim::cfb::testing {

// A message with `attachments` attachment storages whose data streams all
// read one sector chain of `data_bytes` bytes.
std::vector<std::uint8_t> shared_chain_msg(std::size_t attachments, std::size_t data_bytes);

// A message with no body but a compressed RTF one ([MS-OXRTFCP] LZFu) of
// about `payload_bytes`: the literal start "{\rtf1 " and a 17-byte phrase,
// then runs of a control byte 0xFF and eight references to the 17 bytes just
// written (never the write position, so no end marker), which yield eight
// bytes per payload byte; RAWSIZE says 4 GB.
std::vector<std::uint8_t> rtf_references_msg(std::size_t payload_bytes);

}  // namespace vestrim::cfb::testing
