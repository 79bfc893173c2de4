// Every public test message in the shared corpus goes through the reader.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/test_corpus.h"
#include "codepage/charset.h"
#include "mime/entity_walk.h"
#include "mime/html_text.h"
#include "mime/mbox.h"

namespace vestrim::mime {
namespace {

namespace fs = std::filesystem;

using corpus::files_in;
using corpus::kCorpus;

// What the renderer does with a part's text, to run the decoders too.
void read_texts(const MimeMessage& message) {
  // Decodes each part with codepage::decode_charset, using "utf-8" when the part has no charset,
  // and converts text/html parts to text. Both results are dropped, so a corpus file only has to
  // get through these calls.
  for (const MimePart& part : message.parts) {
    const codepage::CharsetDecode text = codepage::decode_charset(part.data, part.charset.value_or("utf-8"));
    if (part.content_type == "text/html") (void)html_to_text(text.text);
  }
}

TEST(Corpus, EveryEmlParses) {
  // Without the corpus directory the test is skipped rather than failed.
  if (!fs::is_directory(kCorpus / "eml")) GTEST_SKIP() << "no corpus at " << kCorpus;
  std::size_t parts = 0;
  for (const fs::path& path : files_in(kCorpus / "eml")) {
    const std::vector<std::uint8_t> bytes = corpus::read_file_bytes(path);
    const MimeMessage message = parse_message(bytes);
    read_texts(message);
    EXPECT_FALSE(message.headers.empty()) << path;
    parts += message.parts.size();
  }
  // Checked once over all files: the corpus as a whole must yield some part.
  EXPECT_GT(parts, 0u);
}

TEST(Corpus, EveryMboxSplitsAndParses) {
  if (!fs::is_directory(kCorpus / "mbox")) GTEST_SKIP() << "no corpus at " << kCorpus;
  for (const fs::path& path : files_in(kCorpus / "mbox")) {
    const std::vector<std::uint8_t> bytes = corpus::read_file_bytes(path);
    const auto messages = split_mbox(bytes);
    // split_mbox must find at least one message in every mbox file.
    EXPECT_FALSE(messages.empty()) << path;
    for (const auto& m : messages) read_texts(parse_message(m));
  }
}

}  // namespace
}  // namespace vestrim::mime
