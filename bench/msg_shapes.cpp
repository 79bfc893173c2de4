// Outlook files of the two shapes that once held far more than the memory
// bound (16 times the input plus 256 MiB), for measuring the peak of
// `vestrim --rescue-run` on them under `/usr/bin/time -v`:
//
//   msg_shapes shared-chain <attachments> <data bytes> <out.msg>
//     that many attachment storages whose data streams all read one sector
//     chain of the given length;
//   msg_shapes rtf-references <payload bytes> <out.msg>
//     no body but a compressed RTF one: after a short literal start, runs of
//     back-references that yield eight bytes per payload byte, with a
//     RAWSIZE of 4 GB.
//
// The files are laid out by cfb/testing/msg_shapes.h.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "cfb/cfb_file.h"
#include "cfb/testing/msg_shapes.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: msg_shapes shared-chain <attachments> <data bytes> <out.msg>\n"
               "       msg_shapes rtf-references <payload bytes> <out.msg>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string shape = argv[1];
  std::vector<std::uint8_t> file;
  const char* out = nullptr;
  if (shape == "shared-chain" && argc == 5) {
    file = vestrim::cfb::testing::shared_chain_msg(std::strtoull(argv[2], nullptr, 10), std::strtoull(argv[3], nullptr, 10));
    out = argv[4];
  } else if (shape == "rtf-references" && argc == 4) {
    file = vestrim::cfb::testing::rtf_references_msg(std::strtoull(argv[2], nullptr, 10));
    out = argv[3];
  } else {
    return usage();
  }
  // The reader must take the file as laid out.
  vestrim::Result<vestrim::cfb::CfbFile> opened = vestrim::cfb::CfbFile::open(file);
  if (!opened || !opened->list_storage({})) {
    std::fprintf(stderr, "the layout does not open: %s\n", opened ? "no root" : opened.error().c_str());
    return 1;
  }
  std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                             static_cast<std::streamsize>(file.size()));
  std::printf("%s: %zu bytes, %zu root children\n", out, file.size(), opened->list_storage({})->size());
  return 0;
}
