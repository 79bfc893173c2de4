/*
 * Checks the log lines character for character: character counting and note joining in the RFC
 * 5322 line, totals over all sections in the Outlook line, fixed decimals and the zero-time rate
 * in the summary, and the replacement of path bytes that are not UTF-8.
 */
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "lib/progress_lines.h"

namespace vestrim::lib {
namespace {

TEST(ProgressLines, MessageLineCountsCharactersAndJoinsNotes) {
  Section section;
  section.body = "héllo 你";  // 7 characters, 11 bytes
  section.body_source = "text/plain";
  section.parts = 3;
  section.images.resize(1);
  section.embedded_files.resize(2);
  section.unsupported_chars = 4;
  // Mailbox number 1 shows as " #1" after the name, and with no notes yet the line ends at the
  // unsupported count.
  EXPECT_EQ(message_line("box.mbox", 1, "a.pdf", 1234, section),
            "box.mbox #1: -> a.pdf (1234 bytes) | body from text/plain (7 chars) | parts 3 | "
            "images inline 1 | attachments embedded 2 | unsupported chars 4\n");
  section.notes = {"first", "second"};
  // Without a mailbox number the name is followed directly by ":", and the two notes now appear
  // joined by "; ".
  EXPECT_EQ(message_line("x.eml", std::nullopt, "a.pdf", 1, section),
            "x.eml: -> a.pdf (1 bytes) | body from text/plain (7 chars) | parts 3 | images inline 1 | "
            "attachments embedded 2 | unsupported chars 4 | notes: first; second\n");
}

// The Outlook line reports the file's own section for the body and adds up
// the rest over every section, attached messages included.
TEST(ProgressLines, OutlookLineAddsUpAllSectionsAndKeepsTheirNotesInOrder) {
  msg::MsgMessage message;
  message.message_class = "IPM.Note";
  message.recipients.resize(3);
  std::vector<Section> sections(3);
  sections[0].body = "héllo";
  sections[0].body_source = "rtf";
  sections[0].embedded_files.resize(2);
  sections[0].notes = {"own"};
  sections[1].body = "a longer body that is not counted";
  sections[1].images.resize(1);
  sections[1].embedded_files.resize(1);
  sections[1].unsupported_chars = 2;
  sections[2].notes = {"third a", "third b"};
  sections[2].unsupported_chars = 1;
  // Expected totals are embedded 2 + 1 = 3, images 1, unsupported 2 + 1 = 3 and nested messages 3
  // - 1 = 2; only sections[0]'s body "héllo" is counted, as 5 characters, and the notes keep
  // section order past the note-less sections[1].
  const std::string tail = " | body from rtf (5 chars) | recipients 3 | attachments embedded 3 | images inline 1 | "
                           "nested messages 2 | unsupported chars 3 | notes: own; third a; third b\n";
  EXPECT_EQ(msg_file_line("m.msg", message, "a.pdf", 99, sections), "m.msg: .msg [IPM.Note] -> a.pdf (99 bytes)" + tail);
  // Both functions share the tail, so only the destination text differs.
  EXPECT_EQ(msg_section_line("m.msg", message, 4, sections), "m.msg: .msg [IPM.Note] -> section 4" + tail);
  EXPECT_EQ(unsupported_chars_of(sections), 3u);
}

TEST(ProgressLines, SummaryPrintsFixedDecimals) {
  struct Row {
    double seconds;
    std::uint64_t messages;
    const char* time_and_rate;
  };
  const Row rows[] = {
      {0.0, 5, "in 0.000 s (0.0 msg/s)"},       // no time: rate 0, not infinity
      {12.3456, 3, "in 12.346 s (0.2 msg/s)"},  // decimals, not significant digits
      {0.5, 1000, "in 0.500 s (2000.0 msg/s)"},
  };
  for (const auto& row : rows) {
    SummaryCounts counts;
    counts.input_files = 2;
    counts.read = 1;
    counts.failed = 1;
    counts.messages = row.messages;
    counts.pdf_bytes = 12345;
    counts.seconds = row.seconds;
    counts.messages_with_unsupported = 1;
    counts.unsupported_chars = 6;
    // Streaming the seconds value into the failure message tells which row failed.
    EXPECT_EQ(summary_line(counts),
              fmt::format("SUMMARY: 2 input file(s), 1 read, 1 failed, {} message(s) -> 12345 PDF byte(s) {}; "
                          "messages with unsupported characters: 1 (6 chars in total, each printed as '?')\n",
                          row.messages, row.time_and_rate))
        << row.seconds;
  }
}

TEST(ProgressLines, PathsShownAsUtf8) {
  // The byte 0xff cannot occur in UTF-8, so it shows as EF BF BD, the UTF-8 encoding of U+FFFD,
  // while the rest of the path is kept.
  EXPECT_EQ(cannot_read_line("dir/\xff.eml", "No such file or directory"),
            "dir/\xEF\xBF\xBD.eml: cannot read: No such file or directory\n");
}

}  // namespace
}  // namespace vestrim::lib
