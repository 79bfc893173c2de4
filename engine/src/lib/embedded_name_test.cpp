// An embedded file's name is one file name, never a path: a PDF reader saves
// an attachment under its name, so a name from the mail must not lead out of
// the folder the user saves into, nor carry a line break or a NUL. The
// attachment list keeps the name as the mail gives it.

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "lib/engine.h"
#include "lib/outlook_fixtures.h"
#include "lib/render_eml.h"
#include "lib/test_embedded_files.h"
#include "lib/test_temp_dir.h"
#include "pdfout/pdf_document.h"
#include "pdfout/test_support.h"

namespace vestrim::lib {
namespace {

namespace fs = std::filesystem;
using pdfout::testing::have_tool;
using pdfout::testing::run_tool;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

struct Name {
  std::string given;     // as the mail names the attachment
  std::string embedded;  // the file name it is embedded and saved under
};

// RFC 2231 percent-encoding of every byte, so that any name reaches the
// reader exactly.
std::string percent_encoded(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) out += fmt::format("%{:02X}", static_cast<unsigned char>(c));
  return out;
}

std::string data_of(std::size_t i) { return fmt::format("bytes of attachment {}", i + 1); }

// A message whose attachments, after the body, carry `names` in order.
std::string message_with(const std::vector<Name>& names) {
  std::string m =
      "From: Ann <ann@example.org>\nSubject: names\nContent-Type: multipart/mixed; boundary=b\n\n"
      "--b\nContent-Type: text/plain\n\nsee attached\n";
  for (std::size_t i = 0; i < names.size(); ++i) {
    m += fmt::format("--b\nContent-Type: application/octet-stream\nContent-Disposition: attachment; "
                     "filename*=utf-8''{}\n\n{}\n",
                     percent_encoded(names[i].given), data_of(i));
  }
  return m + "--b--\n";
}

// Every regular file below `root`, with its bytes.
std::map<fs::path, std::string> files_below(const fs::path& root) {
  std::map<fs::path, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files[entry.path()] = read_file(entry.path());
  }
  return files;
}

TEST(EmbeddedName, AttachmentsAreSavedInsideTheChosenFolderUnderTheirOwnNames) {
  if (!have_tool("pdfdetach")) GTEST_SKIP() << "pdfdetach is not installed";
  TempDir root;
  const std::string outside = (root / "outside.txt").string();
  const std::vector<Name> eml_names = {
      {outside, [&] { std::string n = outside; std::replace(n.begin(), n.end(), '/', '_'); return n; }()},
      {"../../up.txt", ".._.._up.txt"},
      {"C:\\TEMP\\report.doc", "C:_TEMP_report.doc"},
      {".", "part-4.octet-stream"},
      {"..", "part-5.octet-stream"},
      {"", "part-6.octet-stream"},
      {std::string("x\ny\0z.txt", 9), "x_y_z.txt"},
      {"tab\there\x7F" "del\xC2\x85" "nel.txt", "tab_here_del_nel.txt"},
      {"\xC3\x9C" "ber/\xC3\xB1" "ame \xE8\xA6\x8B.txt", "\xC3\x9C" "ber_\xC3\xB1" "ame \xE8\xA6\x8B.txt"},
      {"...", "..."},
      {"/", "_"},
      {"plain.txt", "plain.txt"},
  };
  // Outlook: an attached message named after its subject, and attachments
  // whose names are a Windows path and "..".
  testing::MsgObject outlook = testing::msg_note("Outlook names", "body");
  testing::MsgObject unnamed_message;
  unnamed_message.int32(0x3705, 5).embed(testing::msg_note("Q3 plan/draft", "inner"));
  outlook.attachment(std::move(unnamed_message))
      .attachment(testing::msg_file_attachment("..", "text/plain", "dots\n"))
      .attachment(testing::msg_file_attachment("..\\..\\start.bat", "text/plain", "bat\n"));
  const std::vector<std::string> msg_embedded = {"Q3 plan_draft.msg", "attachment-2", ".._.._start.bat"};

  // The section lists the names as the mail gives them.
  {
    const std::string eml = message_with(eml_names);
    pdfout::PdfDocument doc;
    const Section section =
        render_eml(std::span(reinterpret_cast<const std::uint8_t*>(eml.data()), eml.size()), doc);
    ASSERT_EQ(section.embedded_files.size(), eml_names.size());
    for (std::size_t i = 0; i < eml_names.size(); ++i) {
      EXPECT_EQ(section.embedded_files[i].name, eml_names[i].embedded) << i;
      EXPECT_EQ(section.attachment_lines[i].substr(0, eml_names[i].given.size() + 2), eml_names[i].given + " (")
          << i;
    }
  }

  const fs::path mail = root / "mail";
  fs::create_directories(mail);
  write_file(mail / "names.eml", message_with(eml_names));
  write_file(mail / "names.msg", testing::msg_file(outlook));
  MemoryLog log;
  for (const char* kind : {"eml", "msg"}) {
    const std::string input = (mail / fmt::format("names.{}", kind)).string();
    ASSERT_TRUE(std::holds_alternative<RunReport>(run(input, (root / fmt::format("out-{}", kind)).string(), log)))
        << log.text();
  }
  const std::vector<std::string> inputs = {(mail / "names.eml").string(), (mail / "names.msg").string()};
  ASSERT_TRUE(std::holds_alternative<RunReport>(combine(inputs, (root / "combined.pdf").string(), log)));

  std::map<fs::path, std::string> expected = files_below(root.path());  // the mail and the PDFs
  std::vector<fs::path> pdfs;
  for (const auto& entry : expected) {
    if (entry.first.extension() == ".pdf") pdfs.push_back(entry.first);
  }
  ASSERT_EQ(pdfs.size(), 3u);
  for (const fs::path& pdf : pdfs) {
    const std::string folder = pdf.parent_path().filename().string();
    std::vector<std::string> names;
    std::map<std::string, std::string> bytes_of;
    if (folder != "out-msg") {
      for (std::size_t i = 0; i < eml_names.size(); ++i) {
        names.push_back(eml_names[i].embedded);
        bytes_of[eml_names[i].embedded] = data_of(i);
      }
    }
    if (folder != "out-eml") {
      names.insert(names.end(), msg_embedded.begin(), msg_embedded.end());
      bytes_of[msg_embedded[1]] = "dots\n";
      bytes_of[msg_embedded[2]] = "bat\n";
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(testing::embedded_names(pdf), names) << pdf;

    // Saved one by one, in an empty folder deep in the tree: each file lands
    // there with its bytes, and nothing lands anywhere else.
    const fs::path work = root / ("save-" + folder) / "a" / "b" / "work";
    fs::create_directories(work);
    for (std::size_t n = 1; n <= names.size(); ++n) {
      const auto saved = run_tool(fmt::format("cd '{}' && pdfdetach -save {} '{}'", work.string(), n, pdf.string()));
      EXPECT_EQ(saved.status, 0) << saved.output;
    }
    for (const std::string& name : names) {
      const fs::path file = work / name;
      ASSERT_TRUE(fs::is_regular_file(file)) << name;
      expected[file] = read_file(file);
      if (name.ends_with(".msg")) {
        EXPECT_EQ(expected[file].substr(0, 4), "\xD0\xCF\x11\xE0") << name;
      } else {
        EXPECT_EQ(expected[file], bytes_of[name]) << name;
      }
    }
  }
  std::set<fs::path> found, wanted;
  for (const auto& entry : files_below(root.path())) found.insert(entry.first);
  for (const auto& entry : expected) wanted.insert(entry.first);
  EXPECT_EQ(found, wanted);
}

// The standalone copy of an attached Outlook message is saved as what it
// is, a .msg file, though Outlook names the attachment after the message's
// subject; the list on the page keeps the name Outlook gave.
TEST(EmbeddedName, TheStandaloneCopyOfAnAttachedMessageIsAMsgFile) {
  if (!have_tool("pdfdetach") || !have_tool("pdftotext")) GTEST_SKIP() << "poppler-utils are not installed";
  const Name rows[] = {
      {"Minutes", "Minutes.msg"},  // the subject, as Outlook sets it
      {"REPORT.MSG", "REPORT.MSG"},
      {"x.eml", "x.eml.msg"},
  };
  testing::MsgObject outlook = testing::msg_note("Attached messages", "body");
  for (const Name& row : rows) {
    testing::MsgObject attachment;
    attachment.int32(0x3705, 5).text(0x3001, row.given).embed(testing::msg_note(row.given, "inner"));
    outlook.attachment(std::move(attachment));
  }
  // A file that happens to be a compound file keeps its name.
  outlook.attachment(testing::msg_file_attachment("data.bin", "application/octet-stream",
                                                  testing::msg_file(testing::msg_note("inner", "x"))));
  TempDir root;
  write_file(root / "m.msg", testing::msg_file(outlook));
  MemoryLog log;
  ASSERT_TRUE(std::holds_alternative<RunReport>(run((root / "m.msg").string(), (root / "out").string(), log)))
      << log.text();
  const fs::path pdf = fs::directory_iterator(root / "out")->path();
  EXPECT_EQ(testing::embedded_names(pdf),
            (std::vector<std::string>{"Minutes.msg", "REPORT.MSG", "data.bin", "x.eml.msg"}));
  const std::string page = run_tool("pdftotext -enc UTF-8 '" + pdf.string() + "' -").output;
  for (const Name& row : rows) {
    EXPECT_NE(page.find("\u2022 " + row.given + " (application/vnd.ms-outlook, "), std::string::npos) << row.given;
  }
}

}  // namespace
}  // namespace vestrim::lib
