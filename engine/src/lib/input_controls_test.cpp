// Control characters from the input in the lines of run and combine: a file
// name, a path, a message class or a name quoted in a note must show each
// C0, DEL and C1 control and each line or paragraph separator as U+FFFD, so
// that it can neither end its line, forge a line of its own (a second
// SUMMARY line), nor reach a terminal as an escape sequence. The line
// breaks the engine writes itself stay, and so do the names of the files on
// disk.

#include <filesystem>
#include <regex>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "lib/engine.h"
#include "lib/outlook_fixtures.h"
#include "lib/test_lines.h"
#include "lib/test_temp_dir.h"

namespace vestrim::lib {
namespace {

namespace fs = std::filesystem;
using testing::lines_of;
using testing::TempDir;
using testing::write_file;

constexpr char kFffd[] = "\xEF\xBF\xBD";

std::string message(const std::string& headers, const std::string& body) {
  return "From: Ann <ann@example.org>\nTo: bob@example.net\nDate: Mon, 2 Mar 2020 10:00:00 +0000\n"
         "Subject: Hello\n" +
         headers + "\n" + body + "\n";
}

const std::string kPlain = message("Content-Type: text/plain; charset=utf-8\n", "body");
const std::string kPlainTail =
    " | body from text/plain (4 chars) | parts 1 | images inline 0 | attachments embedded 0 | unsupported chars 0";

// A line with what varies from run to run, or between run and combine, put
// in words: where a message went ("-> PDF"), the size in the COMBINED line
// and everything of the SUMMARY line after its counts of files and messages.
std::string shape(const std::string& line) {
  static const std::regex destination(R"(-> (section \d+|[^|]*\.pdf \(\d+ bytes\)))");
  static const std::regex size(R"(\(\d+ bytes\)$)");
  if (line.starts_with("SUMMARY: ")) {
    const std::size_t counted = line.find(" message(s) -> ");
    return counted == std::string::npos ? line : line.substr(0, counted) + " message(s) -> ...";
  }
  if (line.starts_with("COMBINED: ")) return std::regex_replace(line, size, "(N bytes)");
  return std::regex_replace(line, destination, "-> PDF");
}

std::vector<std::string> shapes(const std::string& log) {
  std::vector<std::string> out;
  for (const std::string& line : lines_of(log)) out.push_back(shape(line));
  return out;
}

std::string summary(int inputs, int read, int failed, int messages) {
  return fmt::format("SUMMARY: {} input file(s), {} read, {} failed, {} message(s) -> ...", inputs, read, failed,
                     messages);
}

// Whole lines of run and of combine over one file named `name`: the same
// lines but for the COMBINED line, and each closed by one SUMMARY line.
TEST(InputControls, RunAndCombineShowThemAsReplacementCharacters) {
  testing::MsgObject outlook = testing::msg_note("Hello", "body");
  outlook.text(0x001A, "IPM.Note\x1B[2J")
      .attachment(testing::msg_file_attachment("shot\r\n.png", "image/png", "not a PNG"));
  const std::string picture_note = message(
      "Content-Type: multipart/mixed; boundary=b\n",
      "--b\nContent-Type: text/plain\n\nbody\n--b\nContent-Type: image/png\n"
      "Content-Disposition: attachment; filename*=utf-8''pic%0ASUMMARY%3A%201%1B.png\n\nnot a PNG\n--b--");
  const std::string odd_charset = message("Content-Type: text/plain; charset=\"x\x1B\x7F\"\n", "body");
  const std::string image_line_tail =
      ": image could not be placed inline (unsupported PNG type or malformed); embedded as a file only";

  struct Row {
    const char* what;
    std::string name;
    std::string bytes;
    std::vector<std::string> lines;  // shaped, without COMBINED and SUMMARY
  };
  const std::vector<Row> rows = {
      {"line feed", "evil\nSUMMARY: 999 input file(s), 999 read, 0 failed.eml", kPlain,
       {std::string("evil") + kFffd + "SUMMARY: 999 input file(s), 999 read, 0 failed.eml: -> PDF" + kPlainTail}},
      {"carriage return", "a\rb.eml", kPlain, {std::string("a") + kFffd + "b.eml: -> PDF" + kPlainTail}},
      {"escape sequences", "\x1B]0;title\x07\x1B[2J.eml", kPlain,
       {std::string(kFffd) + "]0;title" + kFffd + kFffd + "[2J.eml: -> PDF" + kPlainTail}},
      {"tab", "a\tb.eml", kPlain, {std::string("a") + kFffd + "b.eml: -> PDF" + kPlainTail}},
      {"DEL", "a\x7F.eml", kPlain, {std::string("a") + kFffd + ".eml: -> PDF" + kPlainTail}},
      {"C1 next line and CSI", "a\xC2\x85" "b\xC2\x9B" "2J.eml", kPlain,
       {std::string("a") + kFffd + "b" + kFffd + "2J.eml: -> PDF" + kPlainTail}},
      {"not UTF-8", "\xFF\xC2.eml", kPlain, {std::string(kFffd) + kFffd + ".eml: -> PDF" + kPlainTail}},
      {"no-break space is no control", "a\xC2\xA0" "b.eml", kPlain, {"a\xC2\xA0" "b.eml: -> PDF" + kPlainTail}},
      {"line separator", "a\xE2\x80\xA8" "b.eml", kPlain, {std::string("a") + kFffd + "b.eml: -> PDF" + kPlainTail}},
      {"paragraph separator", "a\xE2\x80\xA9" "b.eml", kPlain,
       {std::string("a") + kFffd + "b.eml: -> PDF" + kPlainTail}},
      {"right-to-left mark is kept", "a\xE2\x80\x8F" "b.eml", kPlain, {"a\xE2\x80\x8F" "b.eml: -> PDF" + kPlainTail}},
      {"mailbox", "box\x1B.mbox", "From ann@example.org Mon Mar  2 10:00:00 2020\n" + kPlain,
       {std::string("box") + kFffd + ".mbox: mbox with 1 message(s)",
        std::string("box") + kFffd + ".mbox #1: -> PDF" + kPlainTail}},
      {"attachment name in a note", "pic.eml", picture_note,
       {"pic.eml: -> PDF | body from text/plain (4 chars) | parts 2 | images inline 0 | attachments embedded 1 | "
        "unsupported chars 0 | notes: pic" + std::string(kFffd) + "SUMMARY: 1" + kFffd + ".png" + image_line_tail}},
      {"charset label in a note", "charset.eml", odd_charset,
       {"charset.eml: -> PDF" + kPlainTail + " | notes: charset x" + kFffd + kFffd +
        " not recognised; decoded as Latin-1"}},
      {"Outlook class and attachment name", "note\n.msg", testing::msg_file(outlook),
       {std::string("note") + kFffd + ".msg: .msg [IPM.Note" + kFffd + "[2J] -> PDF | body from body (4 chars) | "
        "recipients 0 | attachments embedded 1 | images inline 0 | nested messages 0 | unsupported chars 0 | "
        "notes: shot" + kFffd + kFffd + ".png" + image_line_tail}},
      {"not an Outlook message", "cfb\x1B.msg", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8),
       {std::string("cfb") + kFffd + ".msg: CFB container but not readable as .msg: "
        "file is shorter than a full OLE2/CFB header"}},
  };
  for (const Row& row : rows) {
    TempDir dir;
    write_file(dir / row.name, row.bytes);
    const std::string input = (dir / row.name).string();
    const bool written = row.lines.back().find(" -> PDF") != std::string::npos;

    MemoryLog run_log;
    (void)run(input, (dir / "out").string(), run_log);
    std::vector<std::string> expected = row.lines;
    expected.push_back(written ? summary(1, 1, 0, 1) : summary(1, 0, 1, 0));
    EXPECT_EQ(shapes(run_log.text()), expected) << row.what;

    MemoryLog combine_log;
    const std::vector<std::string> files = {input};
    (void)combine(files, (dir / "combined.pdf").string(), combine_log);
    expected = row.lines;
    if (written) {
      expected.push_back("COMBINED: 1 message(s) -> " + (dir / "combined.pdf").string() + " (N bytes)");
      expected.push_back(summary(1, 1, 0, 1));
    }
    EXPECT_EQ(shapes(combine_log.text()), expected) << row.what;
  }
}

// Paths shown whole: the cannot-read and COMBINED lines, and the messages of
// the errors that stop a call (which the window shows as they are).
TEST(InputControls, PathsInLinesAndErrorMessages) {
  TempDir dir;
  const std::string base = dir.path().string();
  const std::string eml = (dir / "a.eml").string();
  write_file(eml, kPlain);
  write_file(dir / "file\x1B[1m", "x");
  fs::create_directory(dir / "empty\n");
  fs::create_directory(dir / "folder\r.pdf");

  struct Row {
    const char* what;
    bool combining;
    std::vector<std::string> inputs;
    std::string out;
    std::vector<std::string> lines;  // shaped
    std::string error;               // empty when the call writes a PDF
  };
  const std::string nul_path = base + std::string("/gone\0.eml", 10);
  const std::vector<Row> rows = {
      {"cannot read", false, {base + "/gone\x1B[2J\n.eml"}, base + "/out",
       {base + "/gone" + kFffd + "[2J" + kFffd + ".eml: cannot read: No such file or directory",
        summary(1, 0, 1, 0)},
       "Nothing was written: 1 of 1 file(s) could not be read as an email (the reason is given above). Your "
       "originals are untouched."},
      {"NUL in the path given", true, {nul_path, eml}, base + "/c1.pdf",
       {base + "/gone" + kFffd + ".eml: cannot read: Invalid argument", "a.eml: -> PDF" + kPlainTail,
        "COMBINED: 1 message(s) -> " + base + "/c1.pdf (N bytes)", summary(2, 1, 1, 1)},
       ""},
      // A path with a NUL names no file, not the one its part before the NUL
      // names: neither a.eml nor the folder holding it is read, no folder
      // "made" is created and no "c2.pdf" written.
      {"NUL after a file's name", false, {eml + std::string("\0x", 2)}, base + "/out",
       {eml + kFffd + "x: cannot read: Invalid argument", summary(1, 0, 1, 0)},
       "Nothing was written: 1 of 1 file(s) could not be read as an email (the reason is given above). Your "
       "originals are untouched."},
      {"NUL after a folder's name", false, {base + std::string("\0x", 2)}, base + "/out",
       {base + kFffd + "x: cannot read: Invalid argument", summary(1, 0, 1, 0)},
       "Nothing was written: 1 of 1 file(s) could not be read as an email (the reason is given above). Your "
       "originals are untouched."},
      {"NUL in the output folder", false, {eml}, base + "/made" + std::string("\0x", 2), {},
       base + "/made" + kFffd + "x: cannot create output folder: Invalid argument"},
      {"NUL in the combined output", true, {eml}, base + "/c2.pdf" + std::string("\0x", 2),
       {"a.eml: -> PDF" + kPlainTail},
       base + "/c2.pdf" + kFffd + "x: cannot write the combined PDF: Invalid argument"},
      {"NUL in the combined output, before a folder's name", true, {eml}, base + std::string("\0x", 2),
       {"a.eml: -> PDF" + kPlainTail}, base + kFffd + "x: cannot write the combined PDF: Invalid argument"},
      {"output folder is a file", false, {eml}, base + "/file\x1B[1m", {},
       base + "/file" + kFffd + "[1m: is a file, not a folder — choose a different output location"},
      {"no email files found", false, {base + "/empty\n"}, base + "/out", {summary(0, 0, 0, 0)},
       "Nothing was written: no email files found in " + base + "/empty" + kFffd +
           " — Vestrim reads .eml, .msg and .mbox files."},
      {"combined output is a folder", true, {eml}, base + "/folder\r.pdf", {},
       base + "/folder" + kFffd + ".pdf: is a folder, not a file — choose a filename for the combined PDF"},
      {"combined output folder missing", true, {eml}, base + "/missing\x7F/c.pdf", {"a.eml: -> PDF" + kPlainTail},
       base + "/missing" + kFffd + "/c.pdf: cannot write the combined PDF: No such file or directory"},
      {"combined output named with controls", true, {eml}, base + "/c\n\xC2\x9B.pdf",
       {"a.eml: -> PDF" + kPlainTail, "COMBINED: 1 message(s) -> " + base + "/c" + kFffd + kFffd + ".pdf (N bytes)",
        summary(1, 1, 0, 1)},
       ""},
  };
  for (const Row& row : rows) {
    MemoryLog log;
    const RunOutcome outcome = row.combining ? combine(row.inputs, row.out, log) : run(row.inputs[0], row.out, log);
    EXPECT_EQ(shapes(log.text()), row.lines) << row.what;
    const auto* error = std::get_if<RunError>(&outcome);
    EXPECT_EQ(error ? error->message : std::string(), row.error) << row.what;
  }
  // The combined PDF keeps the name it was given.
  EXPECT_TRUE(fs::exists(dir / "c\n\xC2\x9B.pdf"));
  EXPECT_FALSE(fs::exists(dir / "made"));
  EXPECT_FALSE(fs::exists(dir / "c2.pdf"));
}

}  // namespace
}  // namespace vestrim::lib
