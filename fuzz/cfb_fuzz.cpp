// One compound file: open it, list and read what the Outlook reader would,
// and extract every storage of the root.
#include <cstddef>
#include <cstdint>

#include "cfb/cfb_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vestrim::cfb;
  const vestrim::Result<CfbFile> file = CfbFile::open(vestrim::Bytes(data, size));
  if (!file) return 0;
  if (const auto root = file->list_storage({})) {
    for (const CfbChild& child : *root) {
      (void)file->read_stream({child.name});
      if (child.is_storage) {
        (void)file->list_storage({child.name});
        (void)file->extract_storage({child.name});
      }
    }
  }
  (void)file->extract_storage({});
  return 0;
}
