/*
 * Checks split_mbox against a table of small mailboxes. Each returned span is compared as text
 * with the expected messages. A second test checks that the messages point into the input buffer
 * itself. The table covers when a line counts as a separator, the empty line a message gives up,
 * CR LF input, and bytes before the first separator.
 */
#include "mime/mbox.h"

#include <gtest/gtest.h>

#include "mime/test_support.h"

namespace vestrim::mime {
namespace {

// One row: `name` is printed when the row fails, `input` is the mailbox text, and `messages` are
// the expected messages in file order, held as strings so they compare by value.
struct MboxCase {
  std::string_view name;
  std::string_view input;
  std::vector<std::string> messages;
};

TEST(SplitMbox, Separators) {
  const MboxCase cases[] = {
      {"empty input", "", {}},
      {"two messages", "From a\nX: 1\n\nbody\nFrom b\nX: 2\n\nbody2\n", {"X: 1\n\nbody\n", "X: 2\n\nbody2\n"}},
      {"a body line starting with 'From ' separates", "From a\nX: 1\n\nFrom here on, ...\nmore\n",
       {"X: 1\n", "more\n"}},
      {"the empty line before a separator and at the end is the mailbox's",
       "From a\nX: 1\n\nbody\n\nFrom b\nY\n\n\n", {"X: 1\n\nbody\n", "Y\n\n"}},
      {"CR LF: the mailbox's empty line", "From a\r\nX\r\n\r\nFrom b\r\n\r\n", {"X\r\n", ""}},
      {"a last line of text is kept, with or without its break", "From a\nb\n\nc\nFrom b\nd", {"b\n\nc\n", "d"}},
      {"junk before the first separator dropped", "junk\nFrom a\nmsg", {"msg"}},
      {"separator as last line gives an empty message", "From a\nm\nFrom z\n", {"m\n", ""}},
      {"separator without LF at the end", "From a\nm\nFrom z", {"m\n", ""}},
      {"'From:' is no separator", "From a\nFrom: x\n\nb\n", {"From: x\n\nb\n"}},
      {"'>From ' is an ordinary line, unchanged", "From a\n>From x\n", {">From x\n"}},
      {"case-sensitive", "From a\nfrom b\nFROM c\n", {"from b\nFROM c\n"}},
      {"no separator: the whole input", "X: 1\n\nbody", {"X: 1\n\nbody"}},
      {"CR LF: separator's CR dropped with it", "From a\r\nX: 1\r\n\r\nb\r\nFrom b\r\nY\r\n", {"X: 1\r\n\r\nb\r\n", "Y\r\n"}},
      {"'From' alone is no separator", "From\nx\n", {"From\nx\n"}},
      {"adjacent separators", "From a\nFrom b\nm", {"", "m"}},
  };
  for (const MboxCase& c : cases) {
    const auto spans = split_mbox(bytes_of(c.input));
    std::vector<std::string> messages;
    // Turning each span back into a string lets one vector comparison report the whole message
    // list on a mismatch.
    for (const auto& s : spans) messages.push_back(text_of(s));
    EXPECT_EQ(messages, c.messages) << c.name;
  }
}

TEST(SplitMbox, MessagesAreViewsIntoTheInput) {
  const std::string_view input = "From a\nm1\nFrom b\nm2";
  const auto spans = split_mbox(bytes_of(input));
  ASSERT_EQ(spans.size(), 2u);
  // "From a\n" is 7 bytes, "m1\n" is 3 and "From b\n" is 7, so the second message must start
  // exactly 17 bytes into the input.
  EXPECT_EQ(reinterpret_cast<const char*>(spans[1].data()), input.data() + 17);
}

}  // namespace
}  // namespace vestrim::mime
