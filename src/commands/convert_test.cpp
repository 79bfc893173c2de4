// The dispatcher and the `convert` command, driven headless through
// dispatch_command on the test thread's main context.

#include "commands/convert.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/test_support.h"
#include "lib/test_temp_dir.h"

namespace vestrim::app {
namespace {

namespace fs = std::filesystem;
using testing::CommandTest;
using testing::convert_args;
using testing::counting_hook;
using testing::eml;
using testing::engine_calls;
using testing::invoke;
using testing::lines_of;
using testing::starts_with;
using vestrim::testing::TempDir;
using vestrim::testing::write_file;

using Json = nlohmann::ordered_json;

// The answer of a convert call that must succeed, parsed.
Json convert_ok(const std::vector<std::string>& files, const std::string& out_dir) {
  // A refusal is not JSON, so the answer is parsed only on success. That leaves a refusal as a
  // failed expectation and not a parse exception.
  const CommandAnswer answer = invoke("convert", convert_args(files, out_dir));
  EXPECT_TRUE(answer.ok) << answer.text;
  return answer.ok ? Json::parse(answer.text) : Json::object();
}

std::size_t count_files(const fs::path& dir) {
  std::size_t n = 0;
  std::error_code ec;
  // The error_code overload keeps a missing folder from throwing; the count is then 0. Only
  // regular files count, never subfolders.
  for (const auto& entry : fs::directory_iterator(dir, ec)) n += entry.is_regular_file() ? 1 : 0;
  return n;
}

// Must match convert_one's Panicked message word for word.
const std::string kDefeated =
    "That file defeated the conversion engine. Your original is untouched, and nothing was written.";

// --- engine hooks (tests only) ---------------------------------------------


// What the throwing hook throws for an input whose name holds "panic".
enum class Throw { RuntimeError, BadAlloc, NotAnException };
// Atomic because the hook reads it on a pool thread while the test thread sets it between rows.
std::atomic<Throw> what_to_throw{Throw::RuntimeError};
void throwing_hook(std::string_view input, lib::LogSink& log) {
  if (input.find("panic") == std::string_view::npos) return;
  // Written before the throw to show that a Panicked result drops whatever the log already holds.
  log.write("a line logged before the failure\n");
  switch (what_to_throw.load()) {
    case Throw::RuntimeError: throw std::runtime_error("engine bug");
    case Throw::BadAlloc: throw std::bad_alloc();
    // A value that is not a std::exception checks that the guard's catch-all covers it too.
    case Throw::NotAnException: throw 42;
  }
}

void bad_bytes_hook(std::string_view, lib::LogSink& log) {
  // Leading ideographic space (U+3000) and line feed: trimmed as White_Space.
  log.write("\xE3\x80\x80\nlatin-1 caf\xE9 and a cut sequence \xE2\x82\n");
}

// --- the tests -----------------------------------------------------------------

TEST_F(CommandTest, ConvertRefusesEmptyFilesAndCreatesNothing) {
  TempDir dir;
  // counting_hook counts engine calls, so a count of 0 afterwards shows the refusal came before
  // any engine run.
  set_engine_call_hook_for_testing(counting_hook);
  const CommandAnswer answer = invoke("convert", convert_args({}, (dir / "out").string()));
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text, "Choose at least one email file.");
  // A refused call creates no output folder.
  EXPECT_FALSE(fs::exists(dir / "out"));
  EXPECT_EQ(engine_calls.load(), 0);
}

TEST_F(CommandTest, ConvertsOneFolderAsOneEntry) {
  TempDir dir;
  fs::create_directory(dir / "mail");
  write_file(dir / "mail" / "a.eml", eml("First"));
  write_file(dir / "mail" / "b.EML", eml("Second"));
  write_file(dir / "mail" / "notes.txt", "not mail");
  // The folder goes in as one entry. Only the two mail files are read, whatever the case of their
  // extension, and notes.txt is not.
  const std::string folder = (dir / "mail").string();

  const Json report = convert_ok({folder}, (dir / "out").string());
  ASSERT_EQ(report["results"].size(), 1u);
  const Json& result = report["results"][0];
  EXPECT_EQ(result["input"], folder);
  EXPECT_EQ(result["ok"], true);
  const auto lines = lines_of(result["message"].get<std::string>());
  ASSERT_EQ(lines.size(), 3u) << result["message"];
  EXPECT_TRUE(starts_with(lines[0], "a.eml: -> ")) << lines[0];
  EXPECT_TRUE(starts_with(lines[1], "b.EML: -> ")) << lines[1];
  // One line per mail file, then the summary. Two messages give the two files counted in out.
  EXPECT_TRUE(starts_with(lines[2], "SUMMARY: 2 input file(s), 2 read, 0 failed, 2 message(s) -> ")) << lines[2];
  EXPECT_EQ(count_files(dir / "out"), 2u);
}

TEST_F(CommandTest, ThreeFilesWithTheSecondMissingKeepTheirOrder) {
  TempDir dir;
  write_file(dir / "one.eml", eml("One"));
  write_file(dir / "three.eml", eml("Three"));
  // The missing file sits between two good ones, to show that results keep the order sent and that
  // a failure in the middle stops neither neighbour.
  const std::vector<std::string> files = {(dir / "one.eml").string(), (dir / "two.eml").string(),
                                          (dir / "three.eml").string()};

  const Json report = convert_ok(files, (dir / "out").string());
  const Json& results = report["results"];
  ASSERT_EQ(results.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(results[i]["input"], files[i]) << i;
  EXPECT_EQ(results[0]["ok"], true);
  EXPECT_EQ(results[2]["ok"], true);
  EXPECT_TRUE(starts_with(results[2]["message"].get<std::string>(), "three.eml: -> ")) << results[2]["message"];

  // The engine's nothing-written message, a line feed, then its log.
  EXPECT_EQ(results[1]["ok"], false);
  const auto lines = lines_of(results[1]["message"].get<std::string>());
  ASSERT_EQ(lines.size(), 3u) << results[1]["message"];
  EXPECT_EQ(lines[0],
            "Nothing was written: 1 of 1 file(s) could not be read as an email (the reason is given above). "
            "Your originals are untouched.");
  EXPECT_TRUE(starts_with(lines[1], files[1] + ": cannot read: ")) << lines[1];
  EXPECT_TRUE(starts_with(lines[2], "SUMMARY: 1 input file(s), 0 read, 1 failed, 0 message(s) -> 0 PDF byte(s)"))
      << lines[2];
  // Two outputs, from one.eml and three.eml; the missing entry wrote nothing.
  EXPECT_EQ(count_files(dir / "out"), 2u);
}

TEST_F(CommandTest, AnOutputFolderThatIsAFileFailsEveryEntry) {
  TempDir dir;
  write_file(dir / "one.eml", eml("One"));
  write_file(dir / "taken", "a file where the folder should be");
  const std::string out = (dir / "taken").string();

  // The output path is a file, so the engine refuses it for each entry alike, even the missing
  // one. Each message takes the Failed branch's prefix.
  const Json report = convert_ok({(dir / "one.eml").string(), (dir / "missing.eml").string()}, out);
  ASSERT_EQ(report["results"].size(), 2u);
  for (const auto& result : report["results"]) {
    EXPECT_EQ(result["ok"], false);
    EXPECT_EQ(result["message"], "Could not convert this file. " + out +
                                     ": is a file, not a folder — choose a different output location");
  }
  // The file that stands in the folder's place is left exactly as it was.
  EXPECT_EQ(vestrim::testing::read_file(dir / "taken"), "a file where the folder should be");
}

TEST_F(CommandTest, AnEntryThatEscapesTheEngineDoesNotStopTheOthers) {
  struct Row {
    const char* name;
    Throw what;
  };
  const Row rows[] = {{"runtime_error", Throw::RuntimeError},
                      {"bad_alloc", Throw::BadAlloc},
                      {"not an exception", Throw::NotAnException}};
  set_engine_call_hook_for_testing(throwing_hook);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The hook throws only for panic.eml, so a.eml and c.eml convert normally on either side of
    // it.
    what_to_throw = row.what;
    TempDir dir;
    write_file(dir / "a.eml", eml("A"));
    write_file(dir / "panic.eml", eml("P"));
    write_file(dir / "c.eml", eml("C"));
    const Json report = convert_ok(
        {(dir / "a.eml").string(), (dir / "panic.eml").string(), (dir / "c.eml").string()}, (dir / "out").string());
    const Json& results = report["results"];
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0]["ok"], true);
    EXPECT_EQ(results[1]["ok"], false);
    EXPECT_EQ(results[1]["message"], kDefeated);
    EXPECT_EQ(results[2]["ok"], true);
    EXPECT_TRUE(starts_with(results[2]["message"].get<std::string>(), "c.eml: -> ")) << results[2]["message"];
    // Two outputs: the entry that escaped the engine wrote nothing.
    EXPECT_EQ(count_files(dir / "out"), 2u);
  }
}

TEST_F(CommandTest, LogBytesThatAreNotUtf8ShowAsReplacementCharacters) {
  TempDir dir;
  write_file(dir / "a.eml", eml("A"));
  set_engine_call_hook_for_testing(bad_bytes_hook);
  const CommandAnswer answer = invoke("convert", convert_args({(dir / "a.eml").string()}, (dir / "out").string()));
  ASSERT_TRUE(answer.ok) << answer.text;
  const Json report = Json::parse(answer.text);  // throws on ill-formed UTF-8
  const auto lines = lines_of(report["results"][0]["message"].get<std::string>());
  // The hook's own line comes first, with its leading white space trimmed away, then the engine's
  // lines.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "latin-1 caf\uFFFD and a cut sequence \uFFFD");
  EXPECT_TRUE(starts_with(lines[1], "a.eml: -> ")) << lines[1];
}

TEST_F(CommandTest, OutDirIsEchoedUnchangedWithKeysInFieldOrder) {
  TempDir dir;
  write_file(dir / "a.eml", eml("A"));
  const std::string base = (dir / "out").string();
  // Each spelling of the same folder must come back exactly as sent, since out_dir is echoed
  // without any normalizing.
  for (const std::string& out_dir : {base, base + "/", base + "//", base + "/./sub/.."}) {
    SCOPED_TRACE(out_dir);
    const CommandAnswer answer = invoke("convert", convert_args({(dir / "a.eml").string()}, out_dir));
    ASSERT_TRUE(answer.ok) << answer.text;
    // compact_json writes a single line, so a line feed would mean the answer was pretty-printed.
    EXPECT_EQ(answer.text.find('\n'), std::string::npos) << "not compact";
    EXPECT_TRUE(starts_with(answer.text, R"({"results":[{"input":)")) << answer.text;
    const Json report = Json::parse(answer.text);
    std::vector<std::string> keys;
    for (const auto& item : report.items()) keys.push_back(item.key());
    // ordered_json keeps keys in insertion order, so this reflects the order to_json built them
    // in.
    EXPECT_EQ(keys, (std::vector<std::string>{"results", "out_dir"}));
    keys.clear();
    for (const auto& item : report["results"][0].items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"input", "ok", "message"}));
    EXPECT_EQ(report["out_dir"], out_dir);
  }
}

TEST_F(CommandTest, ArgumentErrorsNameTheCommandAndTheKey) {
  struct Row {
    const char* args;
    const char* error;
  };
  // Each error names the command and the first bad key. A value's kind is named as it was
  // received, and a list's bad element is named as its kind.
  const Row rows[] = {
      {R"({"outDir":"out"})", "invalid arguments for command convert: missing required key files"},
      {R"({"files":["a.eml"]})", "invalid arguments for command convert: missing required key outDir"},
      {R"({"files":"a.eml","outDir":"out"})",
       "invalid arguments for command convert: key files must be a list of text, not string"},
      {R"({"files":["a.eml",7],"outDir":"out"})",
       "invalid arguments for command convert: key files must be a list of text, not a list holding number"},
      {R"({"files":null,"outDir":"out"})",
       "invalid arguments for command convert: key files must be a list of text, not null"},
      {R"({"files":["a.eml"],"outDir":["out"]})",
       "invalid arguments for command convert: key outDir must be text, not array"},
      // files is read first; an argument error comes before the empty-list refusal.
      {R"({"files":7,"outDir":7})",
       "invalid arguments for command convert: key files must be a list of text, not number"},
      {R"({"files":[],"outDir":false})", "invalid arguments for command convert: key outDir must be text, not boolean"},
      {R"(["a.eml"])", "invalid arguments for command convert: expected a JSON object"},
      {"{\"files\":[\"\xFF\"],\"outDir\":\"out\"}", "invalid arguments for command convert: expected a JSON object"},
      {"", "invalid arguments for command convert: expected a JSON object"},
  };
  set_engine_call_hook_for_testing(counting_hook);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args);
    const CommandAnswer answer = invoke("convert", row.args);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.text, row.error);
  }
  // No row reached the engine, not even the ones whose other keys were valid.
  EXPECT_EQ(engine_calls.load(), 0);
}

TEST_F(CommandTest, AnUnknownCommandIsNotHandledAndNeverAnswered) {
  // Names must match exactly: a different case, a trailing space, a shorter or longer name, or
  // another word all miss.
  for (const char* name : {"", "Convert", "convert ", "conver", "combine2", "reveal"}) {
    SCOPED_TRACE(name);
    auto call = testing::dispatch(name, R"({"files":["a.eml"],"outDir":"out"})");
    EXPECT_FALSE(call->handled);
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    EXPECT_TRUE(call->answers.empty());
  }
}

}  // namespace
}  // namespace vestrim::app
