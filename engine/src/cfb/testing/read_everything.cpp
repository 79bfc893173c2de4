/*
 * Pushes a parsed compound file through every read path the Outlook reader uses and throws each
 * result away; an input that does not open returns at once.
 */
#include "cfb/testing/read_everything.h"

#include "cfb/cfb_file.h"
#include "cfb/format.h"

namespace vestrim::cfb::testing {

void read_everything(Bytes bytes) {
  const Result<CfbFile> file = CfbFile::open(bytes);
  if (!file) return;
  for (const CfbDirEntry& entry : file->entries) {
    if (entry.entry_type == kTypeStream) (void)file->read_entry_data(entry);
  }
  if (const auto root = file->list_storage({})) {
    for (const CfbChild& child : *root) {
      (void)file->read_stream({child.name});
      // Every child is read as a stream, but only storages are also listed and extracted.
      if (child.is_storage) {
        (void)file->list_storage({child.name});
        (void)file->extract_storage({child.name});
      }
    }
  }
  (void)file->extract_storage({});
}

}  // namespace vestrim::cfb::testing
