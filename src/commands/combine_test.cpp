// The `combine` command, driven headless through dispatch_command.

#include "commands/combine.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/test_support.h"
#include "lib/test_temp_dir.h"

namespace vestrim::app {
namespace {

namespace fs = std::filesystem;
using testing::combine_args;
using testing::CommandTest;
using testing::counting_hook;
using testing::eml;
using testing::engine_calls;
using testing::invoke;
using vestrim::testing::read_file;
using vestrim::testing::TempDir;
using vestrim::testing::write_file;

using Json = nlohmann::ordered_json;

// The answer of a combine call that must not be refused, parsed, its keys
// checked to be in field order.
Json combine(const std::vector<std::string>& files, const std::string& out_file) {
  // Returns an empty object on refusal, so the checks that follow fail on missing keys instead of
  // parsing error text as JSON.
  const CommandAnswer answer = invoke("combine", combine_args(files, out_file));
  EXPECT_TRUE(answer.ok) << answer.text;
  if (!answer.ok) return Json::object();
  // A compact answer has no newline anywhere, since JSON strings escape theirs.
  EXPECT_EQ(answer.text.find('\n'), std::string::npos) << "not compact";
  Json result = Json::parse(answer.text);
  std::vector<std::string> keys;
  for (const auto& item : result.items()) keys.push_back(item.key());
  // The keys must come out in CombineResult's field order, which ordered_json keeps.
  EXPECT_EQ(keys, (std::vector<std::string>{"ok", "message", "out_file"}));
  return result;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The PDF's text as pdftotext reads it, or nothing when the tool is missing.
std::string pdf_text(const fs::path& pdf) {
  // An empty result tells callers to skip the PDF-text checks on machines without pdftotext.
  if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) return {};
  const fs::path text = pdf.string() + ".txt";
  const std::string command = "pdftotext '" + pdf.string() + "' '" + text.string() + "'";
  if (std::system(command.c_str()) != 0) return {};
  return read_file(text);
}

// Throws only for paths that contain "panic", so a.eml passes and panic.eml escapes the engine.
void throwing_hook(std::string_view input, lib::LogSink&) {
  if (input.find("panic") != std::string_view::npos) throw std::runtime_error("engine bug");
}

// Runs in another working folder for the life of the object.
class WorkingFolder {
 public:
  // The old folder is saved in the initializer, before the change; the destructor restores it
  // through an error_code overload so it cannot throw.
  explicit WorkingFolder(const fs::path& dir) : previous_(fs::current_path()) { fs::current_path(dir); }
  ~WorkingFolder() {
    std::error_code ec;
    fs::current_path(previous_, ec);
  }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  fs::path previous_;
};

TEST_F(CommandTest, CombineRefusesEmptyFilesBeforeLookingAtTheOutput) {
  TempDir dir;
  fs::create_directory(dir / "folder.pdf");
  set_engine_call_hook_for_testing(counting_hook);
  // A normal path, a folder named like a PDF and an empty path all get the same refusal, which
  // shows that the empty list is checked before the output.
  for (const std::string& out : {(dir / "out.pdf").string(), (dir / "folder.pdf").string(), std::string()}) {
    SCOPED_TRACE(out);
    const CommandAnswer answer = invoke("combine", combine_args({}, out));
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.text, "Choose at least one email file.");
  }
  // The counting hook stays at zero, so no refusal reached the engine.
  EXPECT_EQ(engine_calls.load(), 0);
  EXPECT_FALSE(fs::exists(dir / "out.pdf"));
}

TEST_F(CommandTest, CombineWritesThePathAfterThePdfRule) {
  TempDir dir;
  write_file(dir / "a.eml", eml("Alpha"));
  struct Row {
    std::string out_file;
    std::string written;
  };
  // No extension gets ".pdf" added; ".PDF" in capitals is kept; "two.pdf.txt" gets ".pdf" added,
  // because only the last extension counts.
  const Row rows[] = {
      {(dir / "plain").string(), (dir / "plain.pdf").string()},
      {(dir / "Upper.PDF").string(), (dir / "Upper.PDF").string()},
      {(dir / "two.pdf.txt").string(), (dir / "two.pdf.txt.pdf").string()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.out_file);
    const Json result = combine({(dir / "a.eml").string()}, row.out_file);
    EXPECT_EQ(result["ok"], true) << result["message"];
    EXPECT_EQ(result["out_file"], row.written);
    EXPECT_TRUE(fs::is_regular_file(row.written));
  }
}

TEST_F(CommandTest, AnEmptyOutFileHandsDotPdfToTheEngine) {
  TempDir dir;
  write_file(dir / "a.eml", eml("Alpha"));
  // The empty name becomes ".pdf", a relative path resolved against the working folder, so the
  // test runs inside the temporary folder.
  const WorkingFolder cwd(dir.path());
  const Json result = combine({(dir / "a.eml").string()}, "");
  EXPECT_EQ(result["out_file"], ".pdf");
  EXPECT_EQ(result["ok"], true) << result["message"];
  EXPECT_TRUE(contains(result["message"].get<std::string>(), "COMBINED: 1 message(s) -> .pdf (")) << result["message"];
  EXPECT_TRUE(fs::is_regular_file(dir / ".pdf"));
}

TEST_F(CommandTest, AnExistingOutputFileIsKeptAndTheNumberedNameIsReported) {
  TempDir dir;
  write_file(dir / "a.eml", eml("Alpha"));
  write_file(dir / "b.eml", eml("Beta"));
  write_file(dir / "taken.pdf", "the user's own file");
  const std::string out = (dir / "taken.pdf").string();

  const Json result = combine({(dir / "a.eml").string(), (dir / "b.eml").string()}, out);
  EXPECT_EQ(result["ok"], true) << result["message"];
  // out_file reports the requested path, while the engine's log names the numbered file it
  // actually wrote.
  EXPECT_EQ(result["out_file"], out);
  EXPECT_TRUE(contains(result["message"].get<std::string>(),
                       "COMBINED: 2 message(s) -> " + (dir / "taken (2).pdf").string() + " ("))
      << result["message"];
  EXPECT_EQ(read_file(dir / "taken.pdf"), "the user's own file");
  EXPECT_TRUE(fs::is_regular_file(dir / "taken (2).pdf"));
}

TEST_F(CommandTest, CombineFailuresCarryTheEnginesMessage) {
  TempDir dir;
  write_file(dir / "a.eml", eml("Alpha"));
  fs::create_directory(dir / "mail");
  fs::create_directory(dir / "shelf.pdf");
  struct Row {
    const char* name;
    std::vector<std::string> files;
    std::string out_file;
    std::string message;
  };
  const std::string missing = (dir / "no-such-folder" / "out.pdf").string();
  const Row rows[] = {
      {"a folder of the output path that does not exist", {(dir / "a.eml").string()}, missing,
       "Could not combine these files. " + missing + ": cannot write the combined PDF: "},
      {"a folder among the files, and nothing else", {(dir / "mail").string()}, (dir / "f.pdf").string(),
       "Could not combine these files. none of the chosen files could be read as an email — nothing was written"},
      {"an output path that is a folder", {(dir / "a.eml").string()}, (dir / "shelf.pdf").string(),
       "Could not combine these files. " + (dir / "shelf.pdf").string() +
           ": is a folder, not a file — choose a filename for the combined PDF"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Json result = combine(row.files, row.out_file);
    EXPECT_EQ(result["ok"], false);
    EXPECT_EQ(result["out_file"], row.out_file);
    const std::string message = result["message"].get<std::string>();
    // Only the prefix is compared, because the engine may append further detail after it.
    EXPECT_EQ(message.substr(0, row.message.size()), row.message) << message;
  }
  // A failed combine creates neither the missing parent folder nor a file when nothing could be
  // read.
  EXPECT_FALSE(fs::exists(dir / "no-such-folder"));
  EXPECT_FALSE(fs::exists(dir / "f.pdf"));
}

TEST_F(CommandTest, AFolderAmongReadableFilesIsLoggedAndSkipped) {
  TempDir dir;
  write_file(dir / "a.eml", eml("Alpha"));
  fs::create_directory(dir / "mail");
  const Json result = combine({(dir / "mail").string(), (dir / "a.eml").string()}, (dir / "out.pdf").string());
  EXPECT_EQ(result["ok"], true) << result["message"];
  const std::string message = result["message"].get<std::string>();
  // rfind(prefix, 0) == 0 is a starts-with test: the skipped folder's line comes first in the log.
  EXPECT_EQ(message.rfind((dir / "mail").string() + ": cannot read: ", 0), 0u) << message;
  EXPECT_TRUE(contains(message, "a.eml: -> section 1 |")) << message;
  // The summary counts the folder as an input that failed and the readable file as one message.
  EXPECT_TRUE(contains(message, "SUMMARY: 2 input file(s), 1 read, 1 failed, 1 message(s)")) << message;
}

TEST_F(CommandTest, TheOrderOfFilesIsTheOrderOfSections) {
  TempDir dir;
  write_file(dir / "a.eml", eml("Alpha"));
  write_file(dir / "b.eml", eml("Beta"));
  const std::string a = (dir / "a.eml").string();
  const std::string b = (dir / "b.eml").string();
  struct Row {
    std::vector<std::string> files;
    std::string out;
    std::string first, second;  // subjects in section order
  };
  const Row rows[] = {{{a, b}, "ab.pdf", "Alpha", "Beta"}, {{b, a}, "ba.pdf", "Beta", "Alpha"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.out);
    const Json result = combine(row.files, (dir / row.out).string());
    ASSERT_EQ(result["ok"], true) << result["message"];
    const std::string message = result["message"].get<std::string>();
    // The expected file for section 1 follows from the first subject, so one check covers both
    // orders.
    const std::string first_file = row.first == "Alpha" ? "a.eml" : "b.eml";
    const std::string second_file = row.first == "Alpha" ? "b.eml" : "a.eml";
    EXPECT_EQ(message.rfind(first_file + ": -> section 1 |", 0), 0u) << message;
    EXPECT_TRUE(contains(message, "\n" + second_file + ": -> section 2 |")) << message;
    const std::string text = pdf_text(dir / row.out);
    // Without pdftotext only the log order is checked, not the order of the text in the PDF.
    if (text.empty()) continue;  // no pdftotext here
    const auto first_at = text.find("Hello " + row.first + ".");
    const auto second_at = text.find("Hello " + row.second + ".");
    ASSERT_NE(first_at, std::string::npos) << text;
    ASSERT_NE(second_at, std::string::npos) << text;
    EXPECT_LT(first_at, second_at);
  }
}

TEST_F(CommandTest, AFileThatEscapesTheEngineFailsTheCombineAndWritesNothing) {
  TempDir dir;
  write_file(dir / "a.eml", eml("Alpha"));
  write_file(dir / "panic.eml", eml("Boom"));
  set_engine_call_hook_for_testing(throwing_hook);
  const std::string out = (dir / "out.pdf").string();
  // The first file passes the hook and the second throws, so a late failure still leaves no
  // output.
  const Json result = combine({(dir / "a.eml").string(), (dir / "panic.eml").string()}, out);
  EXPECT_EQ(result["ok"], false);
  EXPECT_EQ(result["message"],
            "One of these files defeated the conversion engine. Your originals are untouched, and nothing was "
            "written.");
  EXPECT_EQ(result["out_file"], out);
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(CommandTest, CombineArgumentErrorsNameTheKey) {
  struct Row {
    const char* args;
    const char* error;
  };
  const Row rows[] = {
      {R"({"outFile":"x.pdf"})", "invalid arguments for command combine: missing required key files"},
      {R"({"files":["a.eml"]})", "invalid arguments for command combine: missing required key outFile"},
      {R"({"files":["a.eml"],"outDir":"x"})", "invalid arguments for command combine: missing required key outFile"},
      {R"({"files":{"a":"b"},"outFile":"x.pdf"})",
       "invalid arguments for command combine: key files must be a list of text, not object"},
      {R"({"files":["a.eml"],"outFile":1.5})",
       "invalid arguments for command combine: key outFile must be text, not number"},
      {"42", "invalid arguments for command combine: expected a JSON object"},
  };
  // None of these argument errors reaches the engine, checked through the counting hook.
  set_engine_call_hook_for_testing(counting_hook);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args);
    const CommandAnswer answer = invoke("combine", row.args);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.text, row.error);
  }
  EXPECT_EQ(engine_calls.load(), 0);
}

}  // namespace
}  // namespace vestrim::app
