// End-to-end tests of `vestrim --rescue-run` on Outlook .msg files: files
// built here through the project's compound-file writer and the shared
// corpus. qpdf, pdftotext and pdfdetach judge the PDFs, python3-olefile the
// standalone copies of attached messages embedded in them.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "lib/outlook_fixtures.h"
#include "lib/test_temp_dir.h"
#include "rescue_support.h"

namespace vestrim {
namespace {

namespace fs = std::filesystem;
using cfb::testing::MsgObject;
using e2e::check_pdfs;
using e2e::find_tool;
using e2e::kCompoundFileSignature;
using e2e::lines_of;
using e2e::pdfs_in;
using e2e::rescue;
using e2e::RescueRun;
using e2e::summary_shape;
using testing::msg_file;
using testing::msg_file_attachment;
using testing::msg_message_attachment;
using testing::msg_note;
using testing::msg_recipient;
using testing::ProgramResult;
using testing::run_program;
using testing::write_file;

// Python with olefile; the one on PATH may be another without it.
constexpr const char* kPython = "/usr/bin/python3";
const fs::path kCorpus = "../shared/corpus/msg";

// A 2 × 2 RGB PNG of 8 bits per sample.
const std::string kPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x02\x08\x02\x00"
    "\x00\x00\xfd\xd4\x9a\x73\x00\x00\x00\x12\x49\x44\x41\x54\x78\xda\x63\x38\x21\x27\x27\x77\x42\x8e\x01\x42\x01"
    "\x00\x1d\xd2\x04\x11\x25\x4e\xcf\xa7\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    75);
// The head of an RGBA PNG: a type that is embedded but never placed.
const std::string kRgbaPngHead("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x02\0\0\0\x02\x08\x06\0\0\0\0\0\0\0", 33);

const std::string kPictureNote =
    ": image could not be placed inline (unsupported PNG type or malformed); embedded as a file only";

bool olefile_available() {
  return ::access(kPython, X_OK) == 0 &&
         std::system((std::string(kPython) + " -c 'import olefile' 2>/dev/null").c_str()) == 0;
}

// What python3-olefile makes of `file`: "unreadable", or the subject of the
// message at its root and the number of attached messages inside it, as
// "<subject>|<count>".
std::string olefile_view(const fs::path& file) {
  static const char* const kScript =
      "import sys, olefile\n"
      "try:\n"
      "    ole = olefile.OleFileIO(sys.argv[1])\n"
      "except Exception:\n"
      "    print('unreadable'); sys.exit()\n"
      "s = ole.openstream('__substg1.0_0037001F').read().decode('utf-16-le') "
      "if ole.exists('__substg1.0_0037001F') else ''\n"
      "n = sum(1 for e in ole.listdir(streams=False, storages=True) if e[-1] == '__substg1.0_3701000D')\n"
      "print(s + '|' + str(n))\n";
  const ProgramResult r = run_program(kPython, {"-c", kScript, file.string()});
  return r.out.empty() ? r.err : r.out.substr(0, r.out.size() - 1);
}

// The names pdfdetach lists for `pdf`, in its order.
std::vector<std::string> embedded_names(const fs::path& pdf) {
  const ProgramResult r = run_program(find_tool("pdfdetach"), {"-list", pdf.string()});
  std::vector<std::string> names;
  for (const auto& line : lines_of(r.out)) {
    const std::size_t colon = line.find(": ");
    if (colon != std::string::npos && line.find("embedded files") == std::string::npos) {
      names.push_back(line.substr(colon + 2));
    }
  }
  return names;
}

// Each text found in `text`, in this order.
void expect_in_order(const std::string& text, const std::vector<std::string>& expected) {
  std::size_t at = 0;
  for (const auto& want : expected) {
    const std::size_t found = text.find(want, at);
    ASSERT_NE(found, std::string::npos) << want << " missing or out of order in:\n" << text;
    at = found + want.size();
  }
}

// A report with two attached messages, the first of which holds a third:
// the sections come depth first, each with its own attachments.
MsgObject report_with_attached_messages() {
  MsgObject deep = msg_note("Deep detail", "Body of the deepest message.");
  deep.attachment(msg_file_attachment("deep.txt", "text/plain", "deep attachment text"));
  MsgObject budget = msg_note("Budget question", "Body of the budget question.");
  budget.attachment(msg_file_attachment("alpha.png", "image/png", kRgbaPngHead))
      .attachment(msg_message_attachment("deep.msg", std::move(deep)));
  MsgObject catering = msg_note("Catering offer", "Body of the catering offer.");
  MsgObject report = msg_note("Quarterly report", "Body of the quarterly report.");
  report.recipient(msg_recipient("Bob Receiver", "bob@example.net", 1))
      .recipient(msg_recipient("Carol", "carol@example.net", 2))
      .attachment(msg_file_attachment("chart.png", "image/png", kPng))
      .attachment(msg_message_attachment("budget.msg", std::move(budget)))
      .attachment(msg_file_attachment("notes.txt", "text/plain", "plain notes"))
      .attachment(msg_message_attachment("catering.msg", std::move(catering)));
  return report;
}

TEST_F(RescueRun, AttachedMessagesBecomeSectionsDepthFirstInOnePdf) {
  write_file(in / "report.msg", msg_file(report_with_attached_messages()));
  const ProgramResult r = rescue(in / "report.msg", out);
  ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 2u) << r.out;
  const std::string pdf_name = "Ann Sender - Quarterly report - 2020-03-02 10_00 UTC.pdf";
  ASSERT_EQ(pdfs_in(out).size(), 1u);
  EXPECT_EQ(pdfs_in(out)[0].filename(), pdf_name);
  EXPECT_EQ(lines[0], "report.msg: .msg [IPM.Note] -> " + pdf_name + " (" +
                          std::to_string(fs::file_size(out / pdf_name)) +
                          " bytes) | body from body (29 chars) | recipients 2 | attachments embedded 7 | "
                          "images inline 1 | nested messages 3 | unsupported chars 0 | notes: alpha.png" +
                          kPictureNote);
  EXPECT_TRUE(summary_shape(lines[1]).starts_with("SUMMARY: 1 input file(s), 1 read, 0 failed, 1 message(s) -> "))
      << lines[1];

  const std::string text = check_pdfs(out);
  expect_in_order(text, {"Bob Receiver <bob@example.net>", "Carol <carol@example.net>", "Quarterly report",
                         "Body of the quarterly report.", "chart.png (image/png, 75 bytes)",
                         "level 1 — rendered inline; its attachments are embedded below", "Budget question",
                         "Body of the budget question.", "level 2 — rendered inline", "Deep detail",
                         "Body of the deepest message.", "deep.txt (text/plain, 20 bytes)",
                         "level 1 — rendered inline", "Catering offer", "Body of the catering offer."});

  if (find_tool("pdfdetach").empty()) GTEST_SKIP() << "pdfdetach missing";
  // Every attachment of every section, listed by name.
  const std::vector<std::string> names = embedded_names(out / pdf_name);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
            (std::set<std::string>{"chart.png", "budget.msg", "notes.txt", "catering.msg", "alpha.png", "deep.msg",
                                   "deep.txt"}));
  if (!olefile_available()) GTEST_SKIP() << "python3-olefile missing";
  const std::map<std::string, std::string> copies = {
      {"budget.msg", "Budget question|1"}, {"catering.msg", "Catering offer|0"}, {"deep.msg", "Deep detail|0"}};
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!copies.contains(names[i])) continue;
    const fs::path saved = tmp / names[i];
    run_program(find_tool("pdfdetach"), {"-save", std::to_string(i + 1), "-o", saved.string(), (out / pdf_name).string()});
    EXPECT_EQ(olefile_view(saved), copies.at(names[i])) << names[i];
  }
}

// Strings stored in 8 bits are read through the message's code page: single-
// and double-byte pages alike, a trail byte of 0x5C included.
TEST_F(RescueRun, EightBitStringsAreReadThroughTheMessagesCodePage) {
  struct Row {
    const char* file;
    std::int32_t code_page;
    std::string subject_bytes;
    std::string body_bytes;
    std::string subject;
    std::string body;
  };
  const std::vector<Row> rows = {
      {"cyrillic.msg", 1251, "\xce\xf2\xf7\xb8\xf2\x20\xe7\xe0\x20\xea\xe2\xe0\xf0\xf2\xe0\xeb",
       "\xc7\xe4\xf0\xe0\xe2\xf1\xf2\xe2\xf3\xe9\xf2\xe5\x2c\x20\xea\xee\xeb\xeb\xe5\xe3\xe8", "Отчёт за квартал",
       "Здравствуйте, коллеги"},
      {"japanese.msg", 932, "\x89\xef\x8b\x63\x82\xcc\x8b\x63\x8e\x96\x98\x5e",
       "\x96\xbe\x93\xfa\x82\xcc\x89\xef\x8b\x63\x82\xcd\x8f\x5c\x8e\x9e\x82\xa9\x82\xe7\x82\xc5\x82\xb7",
       "会議の議事録", "明日の会議は十時からです"},
      {"chinese.msg", 936, "\xbc\xbe\xb6\xc8\xb1\xa8\xb8\xe6", "\xc4\xe3\xba\xc3\xa3\xac\xc3\xf7\xcc\xec\xbc\xfb",
       "季度报告", "你好，明天见"},
      {"korean.msg", 949, "\xc8\xb8\xc0\xc7\x20\xc0\xcf\xc1\xa4",
       "\xbe\xc8\xb3\xe7\xc7\xcf\xbc\xbc\xbf\xe4\x20\xbf\xa9\xb7\xaf\xba\xd0", "회의 일정", "안녕하세요 여러분"},
  };
  for (const auto& row : rows) {
    MsgObject m;
    m.text8(0x001A, "IPM.Note")
        .text8(0x0037, row.subject_bytes)
        .text8(0x0C1A, "Ann Sender")
        .text8(0x1000, row.body_bytes)
        .int32(0x3FFD, row.code_page);
    write_file(in / row.file, msg_file(m));
  }
  const ProgramResult r = rescue(in, out);
  ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), rows.size() + 1) << r.out;
  for (const auto& line : lines) EXPECT_EQ(line.find("notes:"), std::string::npos) << line;
  for (const auto& row : rows) {
    const fs::path pdf = out / ("Ann Sender - " + row.subject + " -.pdf");
    ASSERT_TRUE(fs::exists(pdf)) << row.file << "\n" << r.out;
    if (find_tool("pdftotext").empty()) continue;
    const std::string text = run_program(find_tool("pdftotext"), {"-enc", "UTF-8", pdf.string(), "-"}).out;
    EXPECT_NE(text.find(row.subject), std::string::npos) << row.file << "\n" << text;
    EXPECT_NE(text.find(row.body), std::string::npos) << row.file << "\n" << text;
  }
  check_pdfs(out);
}

// Compound files that are no Outlook message: a line each, counted as failed.
TEST_F(RescueRun, CompoundFilesThatAreNoMessageGiveTheNotReadableLine) {
  MsgObject empty;  // a sound compound file with nothing of a message in it
  empty.properties_stream = false;
  write_file(in / "a-no-properties.msg", msg_file(empty));
  write_file(in / "b-zero-header.msg", kCompoundFileSignature + std::string(504, '\0'));
  const std::string whole = msg_file(msg_note("Cut short", "never shown"));
  write_file(in / "c-truncated.msg", whole.substr(0, 600));
  write_file(in / "d-named-eml.eml", kCompoundFileSignature + std::string(504, '\0'));
  const ProgramResult r = rescue(in, out);
  EXPECT_EQ(r.exit_code, 3);
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 5u) << r.out;
  const char* names[] = {"a-no-properties.msg", "b-zero-header.msg", "c-truncated.msg", "d-named-eml.eml"};
  for (int i = 0; i < 4; ++i) {
    const std::string prefix = std::string(names[i]) + ": CFB container but not readable as .msg: ";
    EXPECT_TRUE(lines[i].starts_with(prefix)) << lines[i];
    EXPECT_GT(lines[i].size(), prefix.size()) << lines[i];  // the reason follows
  }
  EXPECT_EQ(summary_shape(lines[4]).substr(0, 66),
            "SUMMARY: 4 input file(s), 0 read, 4 failed, 0 message(s) -> 0 PDF ");
  EXPECT_EQ(r.err,
            "Nothing was written: 4 of 4 file(s) could not be read as an email (the reason is given above). "
            "Your originals are untouched.\n");
  EXPECT_TRUE(pdfs_in(out).empty());
}

// Every corpus file that an independent reader opens gives a PDF; one that
// it cannot open gives the not-readable line. Nothing crashes or hangs.
TEST_F(RescueRun, CorpusMessagesEachGiveAPdfOrTheNotReadableLine) {
  if (!fs::is_directory(kCorpus)) GTEST_SKIP() << kCorpus << " not found";
  if (!olefile_available()) GTEST_SKIP() << "python3-olefile missing";
  const ProgramResult r = rescue(kCorpus, out);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::map<std::string, std::string> line_of;
  for (const auto& line : lines_of(r.out)) line_of[line.substr(0, line.find(": "))] = line;
  std::size_t readable = 0;
  for (const auto& entry : fs::directory_iterator(kCorpus)) {
    const std::string name = entry.path().filename().string();
    ASSERT_TRUE(line_of.contains(name)) << name << " has no line in\n" << r.out;
    const std::string& line = line_of[name];
    if (olefile_view(entry.path()) == "unreadable") {
      EXPECT_TRUE(line.starts_with(name + ": CFB container but not readable as .msg: ")) << line;
    } else {
      ++readable;
      EXPECT_TRUE(line.starts_with(name + ": .msg [")) << line;
    }
  }
  EXPECT_EQ(pdfs_in(out).size(), readable);
  EXPECT_TRUE(lines_of(r.out).back().starts_with("SUMMARY: ")) << r.out;
  const std::string text = check_pdfs(out, true);
  // Subjects and bodies, Cyrillic from code page 1251 among them, and the
  // attached messages rendered as sections of their own.
  for (const char* expected : {"Master mail", "Subject автоматически Subject", "I have attachments!",
                               "Non Unicode mail subject", "Attached message", "level 1 — rendered inline"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  }
  for (const char* nested : {"hh_msgInMsg.msg", "poi_58214_with_attachment.msg"}) {
    EXPECT_NE(line_of[nested].find(" | nested messages 1 | "), std::string::npos) << line_of[nested];
  }
}

}  // namespace
}  // namespace vestrim
