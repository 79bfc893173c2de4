// How much one conversion holds at once, for inputs whose attachments or
// pictures are large: the file, what its reader may hold for it, and a
// little for the document's own objects. An attachment's bytes held twice
// (once parsed, once in the document) break it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/testing/heap_count.h"
#include "cfb/extract_budget.h"
#include "cfb/testing/msg_shapes.h"
#include "lib/engine.h"
#include "lib/log_sink.h"
#include "lib/test_temp_dir.h"

namespace vestrim::lib {
namespace {

// The document's own objects and the finished file's texts for a hundred
// attachments (about 400 KiB): less than one more copy of any of them.
constexpr std::uint64_t kDocumentSlack = 1 << 20;

// A JPEG that the picture probe places: a frame header, then `size` bytes
// standing in for the scan.
std::string large_jpeg(std::size_t size) {
  std::string jpeg("\xFF\xD8\xFF\xC0\x00\x11\x08\x00\x10\x00\x10\x03", 12);
  jpeg.append(size, 'A');
  return jpeg + "\xFF\xD9";
}

std::string as_text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

struct Shape {
  const char* name;
  const char* file_name;
  std::string file;
  std::uint64_t held;    // what the file's reader may hold besides the file
  const char* log_text;  // a part of the progress line
};

TEST(MemoryBound, LargeAttachmentsAndPicturesAreHeldOnce) {
  const std::string shared = as_text(cfb::testing::shared_chain_msg(100, 1 << 20));
  const std::string picture = large_jpeg(8 << 20);
  const Shape shapes[] = {
      {"100 attachments reading one 1 MiB chain", "shared.msg", shared,
       cfb::ExtractBudget::for_input(shared.size()).left(),
       ": attachment data exceeds the reader's safety limits for one file; nothing to embed"},
      {"an 8 MiB picture placed on the page", "picture.eml",
       "Content-Type: image/jpeg\nContent-Transfer-Encoding: binary\n\n" + picture, picture.size(),
       "images inline 1 | attachments embedded 1"},
  };
  for (const Shape& shape : shapes) {
    testing::TempDir dir;
    testing::write_file(dir / shape.file_name, shape.file);
    MemoryLog log;
    vestrim::testing::start_heap_count();
    const RunOutcome outcome = run((dir / shape.file_name).string(), (dir / "out").string(), log);
    const std::uint64_t peak = vestrim::testing::stop_heap_count();
    EXPECT_TRUE(std::holds_alternative<RunReport>(outcome)) << shape.name;
    EXPECT_NE(log.text().find(shape.log_text), std::string::npos) << shape.name << "\n" << log.text();
    EXPECT_LE(peak, shape.file.size() + shape.held + kDocumentSlack)
        << shape.name << ": peak heap " << peak << " for a file of " << shape.file.size();
  }
}

}  // namespace
}  // namespace vestrim::lib
