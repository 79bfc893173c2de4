/*
 * Tests for how inputs are chosen and read. They cover which bytes and names pick which reader,
 * which folder entries count as mail and in what order they come, how a byte order mark is read
 * through a whole run, and which paths read_whole_file refuses or reads whole. Each test makes its
 * own TempDir, so no test depends on another's files or order.
 */
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "lib/engine.h"
#include "lib/input_list.h"
#include "lib/mail_format.h"
#include "lib/read_file.h"
#include "lib/test_temp_dir.h"

namespace vestrim::lib {
namespace {

using testing::TempDir;
using testing::write_file;

// Views the string's bytes as unsigned bytes without copying; the span is valid only while `text`
// lives, which here is the row being checked.
std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(DetectFormat, FirstMatchingRuleDecides) {
  // The length is given so the string holds exactly the eight signature bytes followed by "rest",
  // twelve in all.
  const std::string cfb("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1rest", 12);
  struct Row {
    const char* what;
    std::string data, name;
    MailFormat expected;
  };
  // Rows run from the rule checked first to the last: the signature outranks any name, a From line
  // counts only in a name ending in ".mbox" (so ".mbox" alone qualifies here, unlike in
  // is_mail_file), and anything else, an empty file included, is one message.
  const std::vector<Row> rows = {
      {"compound file named .eml", cfb, "x.eml", MailFormat::Outlook},
      {"compound file named .mbox starting oddly", cfb, "x.mbox", MailFormat::Outlook},
      {"seven signature bytes are not enough", cfb.substr(0, 7), "x.msg", MailFormat::Message},
      {"mailbox", "From a@b Mon\nX: y\n", "box.mbox", MailFormat::Mailbox},
      {"mailbox named in upper case", "From a@b\n", "BOX.MBOX", MailFormat::Mailbox},
      {"the name .mbox alone", "From a@b\n", ".mbox", MailFormat::Mailbox},
      {"mailbox after a byte order mark", "\xEF\xBB\xBF" "From a@b\n", "x.mbox", MailFormat::Mailbox},
      {"byte order mark, then no From line", "\xEF\xBB\xBF" "Subject: x\n", "x.mbox", MailFormat::Message},
      {"From line in a .eml", "From a@b\nX: y\n", "x.eml", MailFormat::Message},
      {".mbox without a From line", "Subject: x\n\nbody", "x.mbox", MailFormat::Message},
      {"lower-case from", "from a@b\n", "x.mbox", MailFormat::Message},
      {"From without its space", "From:a@b\n", "x.mbox", MailFormat::Message},
      {"empty file", "", "x.mbox", MailFormat::Message},
  };
  // `what` is printed with a failing row, so the table shows which case broke.
  for (const auto& row : rows) {
    EXPECT_EQ(detect_format(as_bytes(row.data), row.name), row.expected) << row.what;
  }
}

// Some Windows editors and export tools begin a file with a UTF-8 byte order
// mark. It is not part of the mail: the first header and the mailbox's first
// separator line come after it.
TEST(ByteOrderMark, AMessageAndAMailboxThatBeginWithOneAreReadWhole) {
  TempDir root;
  const std::string mark = "\xEF\xBB\xBF";
  std::filesystem::create_directory(root / "in");
  write_file(root / "in" / "one.eml", mark + "From: Ann <ann@example.org>\r\nSubject: hello\r\n\r\nbody\r\n");
  // The second "From " line splits the mailbox into two messages, and the first one counts only
  // because the mark is skipped before it.
  write_file(root / "in" / "box.mbox", mark +
                                          "From ann@example.org Mon Mar  2 10:00:00 2020\n"
                                          "From: Bob <bob@example.org>\nSubject: first\n\none\n\n"
                                          "From bob@example.org Mon Mar  2 11:00:00 2020\n"
                                          "From: Cy <cy@example.org>\nSubject: second\n\ntwo\n");
  // Collected so that a failed assertion prints the run's progress lines.
  MemoryLog log;
  ASSERT_TRUE(std::holds_alternative<RunReport>(run((root / "in").string(), (root / "out").string(), log)))
      << log.text();
  // A set compares the output names whatever order the folder lists them in. With no Date header,
  // each name ends in " -".
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(root / "out")) {
    names.insert(entry.path().filename().string());
  }
  EXPECT_EQ(names, (std::set<std::string>{"Ann - hello -.pdf", "Bob - first -.pdf", "Cy - second -.pdf"}))
      << log.text();
}

TEST(IsMailFile, ExtensionAfterLastDotAnyCase) {
  TempDir dir;
  struct Row {
    const char* name;
    bool expected;
  };
  // Only the part after the last dot counts: ".hidden.eml" and "g.mbox.eml" pass, while ".eml"
  // (its dot is the first character) and "e." (an empty extension) do not.
  const std::vector<Row> rows = {
      {"a.eml", true},       {"b.MSG", true},  {"c.Mbox", true},     {".hidden.eml", true},
      {"d.eml.txt", false},  {".eml", false},  {"e.", false},        {"noext", false},
      {"f.emlx", false},     {"g.mbox.eml", true},
  };
  for (const auto& row : rows) {
    write_file(dir / row.name, "x");
    EXPECT_EQ(is_mail_file(dir / row.name), row.expected) << row.name;
  }
  // A folder with a mail extension and a path that does not exist both fail, as only regular files
  // pass.
  std::filesystem::create_directory(dir / "folder.eml");
  EXPECT_FALSE(is_mail_file(dir / "folder.eml"));
  EXPECT_FALSE(is_mail_file(dir / "missing.eml"));
}

TEST(ListInputs, KeepsMailFilesOneLevelDeepInByteOrder) {
  TempDir dir;
  // "\xc3\xa9.eml" starts with a byte above every ASCII letter, so it sorts last; ".eml" and
  // "notes.txt" are left out.
  for (const char* name : {"b.eml", "A.eml", "a.MSG", "Z.Mbox", "notes.txt", ".eml", "\xc3\xa9.eml"}) {
    write_file(dir / name, "x");
  }
  // A folder named like a mail file is skipped, and the file inside it is never listed.
  std::filesystem::create_directory(dir / "sub.eml");
  write_file(dir / "sub.eml" / "inner.eml", "x");

  // The folder path is joined exactly as given, trailing slash and all.
  const std::string folder = dir.path().string() + "/";
  Result<std::vector<std::filesystem::path>> paths = list_inputs(folder);
  ASSERT_TRUE(paths) << paths.error();
  std::vector<std::string> names;
  for (const auto& path : *paths) names.push_back(path.string());
  // In byte order, upper-case names precede lower-case ones: "A", "Z", "a", "b", then the two-byte
  // character.
  const std::vector<std::string> expected = {folder + "A.eml", folder + "Z.Mbox", folder + "a.MSG",
                                             folder + "b.eml", folder + "\xc3\xa9.eml"};
  EXPECT_EQ(names, expected);
}

TEST(ListInputs, AnythingButAFolderIsTakenAlone) {
  TempDir dir;
  write_file(dir / "notes.txt", "x");
  // Both a file that is not mail and a missing path come back alone and spelled exactly as given.
  for (const std::string& input : {(dir / "notes.txt").string(), (dir / "missing.eml").string()}) {
    Result<std::vector<std::filesystem::path>> paths = list_inputs(input);
    ASSERT_TRUE(paths);
    ASSERT_EQ(paths->size(), 1u);
    EXPECT_EQ(paths->front().string(), input);
  }
}

// Only regular files are read: a pipe would stall the run waiting for a
// writer, and a device such as /dev/zero would never end.
TEST(ReadWholeFile, RefusesWhatIsNotARegularFile) {
  TempDir dir;
  // A named pipe with a mail extension, which a reader opening it would block on.
  ASSERT_EQ(::mkfifo((dir / "pipe.eml").c_str(), 0600), 0);
  struct Row {
    std::filesystem::path path;
    const char* error;
  };
  // The expected errors are compared as whole strings: the system's own text for a folder and a
  // missing path, and the reader's text for a pipe or device.
  const std::vector<Row> rows = {
      {dir / "pipe.eml", "not a regular file"},
      {"/dev/zero", "not a regular file"},
      {dir.path(), "Is a directory"},
      {dir / "missing.eml", "No such file or directory"},
  };
  for (const auto& row : rows) {
    Result<FileBytes> data = read_whole_file(row.path);
    ASSERT_FALSE(data) << row.path;
    EXPECT_EQ(data.error(), row.error) << row.path;
  }
  // Embedded NUL bytes survive, since the file is read as bytes and not as text.
  write_file(dir / "a.eml", std::string("x\0y", 3));
  Result<FileBytes> data = read_whole_file(dir / "a.eml");
  ASSERT_TRUE(data);
  EXPECT_EQ(std::vector<std::uint8_t>(data->begin(), data->end()), (std::vector<std::uint8_t>{'x', 0, 'y'}));
}

// The buffer is sized from the file's size, but what read() returns counts:
// a file that holds more than its size says (as /proc files do, which say 0)
// is read whole, and one larger than a read's probe is not cut short.
TEST(ReadWholeFile, ReadsPastTheSizeTheFileStatedAtOpening) {
  // This file reports a size of 0 when opened, yet its text must come back whole.
  Result<FileBytes> status = read_whole_file("/proc/self/status");
  ASSERT_TRUE(status) << status.error();
  const std::string text(status->begin(), status->end());
  EXPECT_TRUE(text.starts_with("Name:")) << text;
  EXPECT_NE(text.find("\nPid:"), std::string::npos);

  TempDir dir;
  std::string big(300000, 'a');
  // A digit every seventh byte makes a lost, doubled or shifted chunk show as a mismatch.
  for (std::size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('0' + i % 10);
  write_file(dir / "big.mbox", big);
  Result<FileBytes> data = read_whole_file(dir / "big.mbox");
  ASSERT_TRUE(data);
  EXPECT_EQ(std::string(data->begin(), data->end()), big);
}

}  // namespace
}  // namespace vestrim::lib
