// combine through the engine API: refusals, the title, the order and lines
// of sections, failures that do not stop the call, and the output name.
// The PDFs are judged by qpdf, pdfinfo and pdftotext.

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "lib/engine.h"
#include "lib/outlook_fixtures.h"
#include "lib/test_lines.h"
#include "lib/test_temp_dir.h"
#include "pdfout/test_support.h"

namespace vestrim::lib {
namespace {

namespace fs = std::filesystem;
using pdfout::testing::have_tool;
using pdfout::testing::run_tool;
using testing::lines_of;
using testing::TempDir;
using testing::read_file;
using testing::write_file;

// Followed by 504 zero bytes, this serves below as a .msg file that the reader takes for a CFB
// container and then rejects, as the expected "unsupported CFB sector shift 0" log line shows.
const std::string kCompoundFileSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

// Builds one message with fixed From, To and Date headers; `subject_line` is inserted whole, so it
// must end in "\n" itself, and passing "" gives a message with no Subject header at all.
std::string message(const std::string& subject_line, const std::string& body) {
  return "From: Ann <ann@example.org>\nTo: bob@example.net\nDate: Mon, 2 Mar 2020 10:00:00 +0000\n" +
         subject_line + "Content-Type: text/plain; charset=utf-8\n\n" + body + "\n";
}

// The unused int only selects this overload: message("A", 0) is a message with "Subject: A" and
// body "body", while the two-string form takes the header line itself.
std::string message(const std::string& subject, int) { return message("Subject: " + subject + "\n", "body"); }

// Joins messages into a mailbox by putting a "From " separator line before each one; every message
// already ends in "\n", so each separator starts a fresh line.
std::string mailbox(const std::vector<std::string>& messages) {
  std::string out;
  for (const auto& m : messages) out += "From ann@example.org Mon Mar  2 10:00:00 2020\n" + m;
  return out;
}

// Single quotes keep a path with spaces, such as the "a folder" directory below, as one argument
// on the shell command line that run_tool runs.
std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// The value of one field of pdfinfo's report ("Title", "Pages").
std::string pdf_info(const fs::path& pdf, const std::string& field) {
  // If the tool fails, its output lacks the field, and the caller gets the "<no Field>" marker
  // rather than an exception.
  const std::string info = run_tool("pdfinfo " + quoted(pdf)).output;
  const std::size_t at = info.find(field + ":");
  if (at == std::string::npos) return "<no " + field + ">";
  // Skips the spaces pdfinfo puts after "Field:" to align values; for "Pages:          5", start
  // lands on the "5", and the value runs up to the next newline.
  const std::size_t start = info.find_first_not_of(' ', at + field.size() + 1);
  return info.substr(start, info.find('\n', start) - start);
}

std::string pdf_title(const fs::path& pdf) { return pdf_info(pdf, "Title"); }

// Each test gets its own temporary folder and an in-memory log that gathers every line combine
// writes, so tests can compare log text exactly.
class Combine : public ::testing::Test {
 protected:
  TempDir dir;
  MemoryLog log;

  void SetUp() override {
    // Every test checks its output with these external tools, so the whole fixture skips rather
    // than fails on a machine without them.
    if (!have_tool("qpdf") || !have_tool("pdftotext") || !have_tool("pdfinfo")) {
      GTEST_SKIP() << "qpdf, pdftotext or pdfinfo missing";
    }
  }

  // Writes `bytes` into the temporary folder and returns the path as a string, the form combine
  // takes.
  std::string file(const std::string& name, const std::string& bytes) {
    write_file(dir / name, bytes);
    return (dir / name).string();
  }

  RunOutcome combine_into(const std::vector<std::string>& files, const fs::path& out) {
    return combine(files, out.string(), log);
  }

  // qpdf --check exits with 0 only when it finds the file structurally sound; its output is
  // printed on failure to show why.
  static void expect_sound_pdf(const fs::path& pdf) {
    const auto check = run_tool("qpdf --check " + quoted(pdf));
    EXPECT_EQ(check.status, 0) << check.output;
  }
};

TEST_F(Combine, RefusesBeforeReadingAndLogsNothing) {
  struct Row {
    const char* what;
    std::vector<std::string> files;
    std::string out;
    std::string message;
  };
  const std::string eml = file("a.eml", message("A", 0));
  // The third row gives both faults at once: the empty file list is checked before the output
  // path, so its message wins.
  const std::vector<Row> rows = {
      {"no files", {}, (dir / "out.pdf").string(), "choose at least one email file to combine"},
      {"output is a folder", {eml}, dir.path().string(),
       dir.path().string() + ": is a folder, not a file — choose a filename for the combined PDF"},
      {"no files wins over a folder", {}, dir.path().string(), "choose at least one email file to combine"},
  };
  // One log serves all three rows; because no refusal reads a file or writes a line, the log is
  // still empty after the loop.
  for (const auto& row : rows) {
    const RunOutcome outcome = combine(row.files, row.out, log);
    ASSERT_TRUE(std::holds_alternative<RunError>(outcome)) << row.what;
    EXPECT_EQ(std::get<RunError>(outcome).kind, RunError::Kind::Aborted) << row.what;
    EXPECT_EQ(std::get<RunError>(outcome).message, row.message) << row.what;
  }
  EXPECT_EQ(log.text(), "");
  EXPECT_FALSE(fs::exists(dir / "out.pdf"));
}

TEST_F(Combine, TitleIsTheFirstReadMessagesSubjectWithTheCountOfTheRest) {
  struct Row {
    const char* what;
    std::vector<std::string> messages;  // each one .eml file, in order; "" is a missing file
    std::string title;
  };
  // With "" as the header line the Subject header is left out entirely, not sent empty.
  const std::string no_subject = message("", "body");
  const std::vector<Row> rows = {
      {"one message", {message("Hello", 0)}, "Hello"},
      {"surrounding spaces trimmed, two more counted",
       {message("   Word \t ", 0), message("B", 0), message("C", 0)}, "Word (+2)"},
      {"no subject, alone", {no_subject}, "(no subject)"},
      {"no subject first, a later subject does not count", {no_subject, message("Later", 0)},
       "(no subject) (+1)"},
      {"a subject of spaces only", {message("   ", 0)}, "(no subject)"},
      {"earlier failed files do not decide", {"", "", message("Second", 0)}, "Second"},
      {"Cyrillic, euro and curly quotes, one more counted",
       {message("\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82 \xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D", 0), message("B", 0)},
       "\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82 \xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D (+1)"},
      {"a character outside the BMP, alone", {message("Party \xF0\x9F\x8E\x89", 0)}, "Party \xF0\x9F\x8E\x89"},
  };
  // `turn` numbers both the input names and the output file, so rows never share files within the
  // one temporary folder.
  int turn = 0;
  for (const auto& row : rows) {
    std::vector<std::string> files;
    for (const auto& m : row.messages) {
      const std::string name = "t" + std::to_string(turn) + "-" + std::to_string(files.size()) + ".eml";
      // An empty entry names a file that is never written, so convert_file logs it as unreadable
      // and counts it as failed; the title must then come from the first message actually taken.
      files.push_back(m.empty() ? (dir / name).string() : file(name, m));
    }
    const fs::path out = dir / ("title" + std::to_string(turn++) + ".pdf");
    const RunOutcome outcome = combine_into(files, out);
    // The streamed text is evaluated only when the assertion fails, and then `outcome` holds a
    // RunError, so std::get does not throw.
    ASSERT_TRUE(std::holds_alternative<RunReport>(outcome)) << row.what << ": " << std::get<RunError>(outcome).message;
    EXPECT_EQ(pdf_title(out), row.title) << row.what;
  }
}

TEST_F(Combine, SectionsFollowTheGivenOrderAndAMailboxGivenSecondNumbersOn) {
  const std::string first = file("first.eml", message("Subject: One\n", "alpha body"));
  const std::string box = file("box.mbox", mailbox({message("Subject: Two\n", "bravo body"),
                                                    message("Subject: Three\n", "charlie body"),
                                                    message("Subject: Four\n", "delta body")}));
  const std::string last = file("last.eml", message("Subject: Five\n", "echo body"));
  const fs::path out = dir / "all.pdf";
  const RunOutcome outcome = combine_into({first, box, last}, out);
  ASSERT_TRUE(std::holds_alternative<RunReport>(outcome)) << std::get<RunError>(outcome).message;
  const auto& report = std::get<RunReport>(outcome);
  // Three files given, three read, none failed, five messages (1 + 3 + 1), one PDF written, and a
  // byte count equal to the file's size on disk.
  EXPECT_EQ(report, (RunReport{3, 3, 0, 5, 1, fs::file_size(out)}));

  // Both "alpha body" and "bravo body" are 10 characters long; the line for "charlie body" (12
  // characters) swaps in its own body part and reuses the tail from " | parts" on.
  const std::string tail = " | body from text/plain (10 chars) | parts 1 | images inline 0 | "
                           "attachments embedded 0 | unsupported chars 0";
  const std::vector<std::string> lines = lines_of(log.text());
  ASSERT_EQ(lines.size(), 8u) << log.text();
  EXPECT_EQ(lines[0], "first.eml: -> section 1" + tail);
  // The mailbox's count line comes before its messages' lines, and section numbers keep counting
  // across files: the mailbox's messages are sections 2 to 4.
  EXPECT_EQ(lines[1], "box.mbox: mbox with 3 message(s)");
  EXPECT_EQ(lines[2], "box.mbox #1: -> section 2" + tail);
  EXPECT_EQ(lines[3], "box.mbox #2: -> section 3" + std::string(" | body from text/plain (12 chars)") +
                          tail.substr(tail.find(" | parts")));
  EXPECT_EQ(lines[4].substr(0, 27), "box.mbox #3: -> section 4 |");
  EXPECT_EQ(lines[5].substr(0, 25), "last.eml: -> section 5 | ");
  EXPECT_EQ(lines[6], "COMBINED: 5 message(s) -> " + out.string() + " (" + std::to_string(report.pdf_bytes) +
                          " bytes)");
  const std::string summary = "SUMMARY: 3 input file(s), 3 read, 0 failed, 5 message(s) -> " +
                              std::to_string(report.pdf_bytes) + " PDF byte(s) in ";
  // The summary ends with the elapsed seconds, which vary from run to run, so only its start is
  // compared.
  EXPECT_EQ(lines[7].substr(0, summary.size()), summary);

  expect_sound_pdf(out);
  // The first subject, with "(+4)" for the four messages after it.
  EXPECT_EQ(pdf_title(out), "One (+4)");
  const std::string text = run_tool("pdftotext " + quoted(out) + " -").output;
  // `at` holds the position of the last body found and each search starts there, so this checks
  // the order of the bodies as well as their presence.
  std::size_t at = 0;
  for (const char* body : {"alpha body", "bravo body", "charlie body", "delta body", "echo body"}) {
    const std::size_t found = text.find(body, at);
    ASSERT_NE(found, std::string::npos) << body << " missing or out of order in:\n" << text;
    at = found;
  }
  // Every section starts on a page of its own.
  EXPECT_EQ(pdf_info(out, "Pages"), "5");
}

// A .msg file is one message however many messages are attached to it: they
// follow it as sections but take no ordinal and do not count in the title.
TEST_F(Combine, AnOutlookMessageIsOneMessageAndItsAttachedMessagesFollowIt) {
  testing::MsgObject parent = testing::msg_note("Parent", "parent body");
  parent.attachment(testing::msg_message_attachment("first.msg", testing::msg_note("First", "first child body")))
      .attachment(testing::msg_message_attachment("second.msg", testing::msg_note("Second", "second child body")));
  const std::string msg = file("parent.msg", testing::msg_file(parent));
  const std::string eml = file("after.eml", message("Subject: After\n", "after body"));
  const fs::path out = dir / "out.pdf";
  const RunOutcome outcome = combine_into({msg, eml}, out);
  ASSERT_TRUE(std::holds_alternative<RunReport>(outcome)) << std::get<RunError>(outcome).message;
  const auto& report = std::get<RunReport>(outcome);
  // Two files, both read, and two messages, although the .msg alone yields three sections.
  EXPECT_EQ(report, (RunReport{2, 2, 0, 2, 1, fs::file_size(out)}));

  const std::vector<std::string> lines = lines_of(log.text());
  // One line for each input file and none for the attached messages, then the COMBINED and SUMMARY
  // lines.
  ASSERT_EQ(lines.size(), 4u) << log.text();
  EXPECT_EQ(lines[0],
            "parent.msg: .msg [IPM.Note] -> section 1 | body from body (11 chars) | recipients 0 | "
            "attachments embedded 2 | images inline 0 | nested messages 2 | unsupported chars 0");
  EXPECT_EQ(lines[1].substr(0, 25), "after.eml: -> section 2 |");
  EXPECT_EQ(lines[2], "COMBINED: 2 message(s) -> " + out.string() + " (" + std::to_string(report.pdf_bytes) +
                          " bytes)");
  EXPECT_EQ(lines[3].substr(0, 59), "SUMMARY: 2 input file(s), 2 read, 0 failed, 2 message(s) ->");

  expect_sound_pdf(out);
  // "(+1)" counts only the .eml; the attached messages do not add to the count.
  EXPECT_EQ(pdf_title(out), "Parent (+1)");
  // Four pages: the parent, its two attached messages and the .eml each start a page of their own.
  EXPECT_EQ(pdf_info(out, "Pages"), "4");
  const std::string text = run_tool("pdftotext " + quoted(out) + " -").output;
  std::size_t at = 0;
  for (const char* body : {"parent body", "first child body", "second child body", "after body"}) {
    const std::size_t found = text.find(body, at);
    ASSERT_NE(found, std::string::npos) << body << " missing or out of order in:\n" << text;
    at = found;
  }
}

TEST_F(Combine, AttachmentsOfEveryMessageAreEmbeddedInTheOneDocument) {
  // This test also needs pdfdetach, so it skips on its own when that tool is absent.
  if (!have_tool("pdfdetach")) GTEST_SKIP() << "pdfdetach missing";
  const auto with_attachment = [](const std::string& subject, const std::string& content) {
    return "From: a@example.org\nSubject: " + subject +
           "\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\n"
           "Content-Type: text/plain\n\nsee attached\n--b\nContent-Type: text/plain\n"
           "Content-Disposition: attachment; filename=report.txt\n\n" + content + "\n--b--\n";
  };
  // The same attachment name in both messages.
  const std::string one = file("one.eml", with_attachment("One", "first report"));
  const std::string two = file("two.eml", with_attachment("Two", "second report"));
  const fs::path out = dir / "out.pdf";
  const RunOutcome outcome = combine_into({one, two}, out);
  ASSERT_TRUE(std::holds_alternative<RunReport>(outcome)) << std::get<RunError>(outcome).message;
  expect_sound_pdf(out);
  const std::string list = run_tool("pdfdetach -list " + quoted(out)).output;
  // Both attachments are kept, although they share the name "report.txt".
  EXPECT_NE(list.find("2 embedded files"), std::string::npos) << list;
  for (int i = 1; i <= 2; ++i) {
    const fs::path saved = dir / ("saved" + std::to_string(i));
    // pdfdetach numbers embedded files from 1; the first six bytes tell the two apart and show
    // that they come in message order.
    run_tool("pdfdetach -save " + std::to_string(i) + " -o " + quoted(saved) + " " + quoted(out));
    EXPECT_EQ(read_file(saved).substr(0, 6), i == 1 ? "first " : "second") << list;
  }
}

TEST_F(Combine, FilesThatCannotBeReadAreLoggedAndTheCallGoesOn) {
  // Three different failures, a folder, a path never written and a .msg the reader rejects, are
  // set around one good file, so failures both before and after a taken message are shown not to
  // stop the call.
  const std::string folder = (dir / "a folder").string();
  fs::create_directory(folder);
  const std::string missing = (dir / "missing.eml").string();
  const std::string outlook = file("mail.msg", kCompoundFileSignature + std::string(504, '\0'));
  const std::string good = file("good.eml", message("Kept", 0));
  const fs::path out = dir / "out.pdf";
  const RunOutcome outcome = combine_into({folder, good, missing, outlook}, out);
  ASSERT_TRUE(std::holds_alternative<RunReport>(outcome)) << std::get<RunError>(outcome).message;
  // Four files given, one read, three failed, one message, one PDF.
  EXPECT_EQ(std::get<RunReport>(outcome), (RunReport{4, 1, 3, 1, 1, fs::file_size(out)}));
  const std::vector<std::string> lines = lines_of(log.text());
  ASSERT_EQ(lines.size(), 6u) << log.text();
  // Unreadable paths appear in full as given, while files that were read appear by their file name
  // only.
  EXPECT_EQ(lines[0], folder + ": cannot read: Is a directory");
  EXPECT_EQ(lines[1].substr(0, 24), "good.eml: -> section 1 |");
  EXPECT_EQ(lines[2], missing + ": cannot read: No such file or directory");
  EXPECT_EQ(lines[3],
            "mail.msg: CFB container but not readable as .msg: unsupported CFB sector shift 0 (expected 9 or 12)");
  EXPECT_EQ(lines[4].substr(0, 10), "COMBINED: ");
  EXPECT_EQ(lines[5].substr(0, 44), "SUMMARY: 4 input file(s), 1 read, 3 failed, ");
  EXPECT_EQ(pdf_title(out), "Kept");
  expect_sound_pdf(out);
}

TEST_F(Combine, WhenEveryFileFailsNothingIsWritten) {
  // The temporary folder itself is given as an input file.
  const std::string folder = dir.path().string();
  const std::string missing = (dir / "missing.eml").string();
  const std::string outlook = file("mail.msg", kCompoundFileSignature + std::string(504, '\0'));
  const fs::path out = dir / "out.pdf";
  // `missing` is given twice and is read and logged twice; repeated inputs are not merged.
  const RunOutcome outcome = combine_into({folder, missing, outlook, missing}, out);
  ASSERT_TRUE(std::holds_alternative<RunError>(outcome));
  EXPECT_EQ(std::get<RunError>(outcome).kind, RunError::Kind::Aborted);
  EXPECT_EQ(std::get<RunError>(outcome).message,
            "none of the chosen files could be read as an email — nothing was written");
  // The whole log holds only the four failure lines; combine returns before the COMBINED and
  // SUMMARY lines are written.
  EXPECT_EQ(log.text(), folder + ": cannot read: Is a directory\n" + missing +
                            ": cannot read: No such file or directory\n"
                            "mail.msg: CFB container but not readable as .msg: unsupported CFB sector shift 0 (expected 9 or 12)\n" +
                            missing + ": cannot read: No such file or directory\n");
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(Combine, AnExistingOutputIsKeptAndTheNextFreeNumberedNameUsed) {
  const std::string eml = file("a.eml", message("A", 0));
  struct Row {
    const char* what;
    std::vector<std::string> existing;  // names made before the call
    std::string out;                    // the name asked for
    std::string written;                // the name used
  };
  // The rows share one folder and one log; each row uses its own names, and the log check below
  // looks for that row's line anywhere in the log gathered so far.
  const std::vector<Row> rows = {
      {"free name used as is", {}, "free.pdf", "free.pdf"},
      {"taken: number 2 before the extension", {"taken.pdf"}, "taken.pdf", "taken (2).pdf"},
      {"2 taken as well: number 3", {"both.pdf", "both (2).pdf"}, "both.pdf", "both (3).pdf"},
      {"no extension: no dot", {"plain"}, "plain", "plain (2)"},
      {"only the last dot starts the extension", {"a.b.pdf"}, "a.b.pdf", "a.b (2).pdf"},
      {"a leading dot is not an extension", {".hidden"}, ".hidden", ".hidden (2)"},
      {"a name that is not UTF-8 keeps its bytes", {"caf\xE9.pdf"}, "caf\xE9.pdf", "caf\xE9 (2).pdf"},
  };
  for (const auto& row : rows) {
    // Files that exist beforehand get known content, so any overwrite would show in the check that
    // follows.
    for (const auto& name : row.existing) write_file(dir / name, "mine: " + name);
    const RunOutcome outcome = combine_into({eml}, dir / row.out);
    ASSERT_TRUE(std::holds_alternative<RunReport>(outcome)) << row.what;
    for (const auto& name : row.existing) EXPECT_EQ(read_file(dir / name), "mine: " + name) << row.what;
    EXPECT_EQ(read_file(dir / row.written).substr(0, 5), "%PDF-") << row.what;
    // The log shows the path in its printable_utf8 form, so the expected text is built the same
    // way, which matters for the row whose name is not UTF-8.
    EXPECT_NE(log.text().find("-> " + printable_utf8((dir / row.written).string()) + " ("), std::string::npos)
        << row.what << "\n" << log.text();
  }
}

TEST_F(Combine, ALinkAtTheOutputPathIsNeitherFollowedNorReplaced) {
  const std::string eml = file("a.eml", message("A", 0));
  const fs::path target = dir / "elsewhere.pdf";
  fs::create_symlink(target, dir / "link.pdf");  // dangling: writing through it would create `target`
  const RunOutcome outcome = combine_into({eml}, dir / "link.pdf");
  ASSERT_TRUE(std::holds_alternative<RunReport>(outcome));
  EXPECT_FALSE(fs::exists(target));
  // The link counts as an existing name, so it stays a link and the PDF goes to the first numbered
  // name instead.
  EXPECT_TRUE(fs::is_symlink(dir / "link.pdf"));
  expect_sound_pdf(dir / "link (2).pdf");
}

TEST_F(Combine, AMissingOutputFolderIsNotCreated) {
  const std::string eml = file("a.eml", message("A", 0));
  // The parent folder does not exist; the write fails, and the error names the requested path.
  const fs::path out = dir / "no such folder" / "out.pdf";
  const RunOutcome outcome = combine_into({eml}, out);
  ASSERT_TRUE(std::holds_alternative<RunError>(outcome));
  EXPECT_EQ(std::get<RunError>(outcome).kind, RunError::Kind::Aborted);
  EXPECT_EQ(std::get<RunError>(outcome).message,
            out.string() + ": cannot write the combined PDF: No such file or directory");
  EXPECT_FALSE(fs::exists(dir / "no such folder"));
  // The section line went out; the COMBINED and SUMMARY lines did not.
  EXPECT_EQ(lines_of(log.text()).size(), 1u) << log.text();
}

}  // namespace
}  // namespace vestrim::lib
