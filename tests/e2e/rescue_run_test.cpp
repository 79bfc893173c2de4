// End-to-end tests of `vestrim --rescue-run`: they run the built program and
// judge the PDFs it writes with qpdf and pdftotext.

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/test_temp_dir.h"
#include "rescue_support.h"

namespace vestrim {
namespace {

namespace fs = std::filesystem;
using e2e::check_pdfs;
using e2e::kCompoundFileSignature;
using e2e::kProgram;
using e2e::lines_of;
using e2e::pdfs_in;
using e2e::rescue;
using e2e::RescueRun;
using e2e::summary_shape;
using e2e::vestrim;
using testing::ProgramResult;
using testing::read_file;
using testing::run_program;
using testing::write_file;

// Tests compare the whole of standard error to this text, so a change of wording in the program
// must be made here too.
const std::string kUsage = "usage: vestrim --rescue-run <file.eml|file.msg|file.mbox|folder> <out-dir>\n";

// The Date header is fixed at Mon, 2 Mar 2020 10:00 UTC, which is why the expected PDF names below
// end in "Mon_ 2 Mar 2020".
std::string message(const std::string& from, const std::string& subject, const std::string& body) {
  return "From: " + from + "\nTo: someone@example.net\nDate: Mon, 2 Mar 2020 10:00:00 +0000\nSubject: " + subject +
         "\nContent-Type: text/plain; charset=utf-8\n\n" + body + "\n";
}

// Each message gets its own "From " separator line in front; an empty vector gives an empty
// string.
std::string mailbox(const std::vector<std::string>& messages) {
  std::string out;
  for (const auto& m : messages) out += "From sender@example.org Mon Mar  2 10:00:00 2020\n" + m;
  return out;
}

// The time and rate appear as the letters T and R, so this matches only a line passed through
// summary_shape, as every caller does.
std::string summary(int inputs, int read, int failed, int messages, const std::string& bytes) {
  return "SUMMARY: " + std::to_string(inputs) + " input file(s), " + std::to_string(read) + " read, " +
         std::to_string(failed) + " failed, " + std::to_string(messages) + " message(s) -> " + bytes +
         " PDF byte(s) in T s (R msg/s); messages with unsupported characters: 0 (0 chars in total, each "
         "printed as '?')";
}

TEST_F(RescueRun, UsageErrorsWriteOnlyTheUsageLine) {
  // Cases: the option alone, the option with only one path, the option after the only other
  // argument, and the option twice with one path; each must end with status 2 and nothing on
  // standard output.
  const std::vector<std::vector<std::string>> cases = {
      {"--rescue-run"}, {"--rescue-run", "only-input"}, {"x", "--rescue-run"}, {"--rescue-run", "--rescue-run", "x"}};
  for (const auto& args : cases) {
    const ProgramResult r = vestrim(args);
    EXPECT_EQ(r.exit_code, 2) << args.size();
    EXPECT_EQ(r.err, kUsage) << args.size();
    EXPECT_EQ(r.out, "") << args.size();
  }
}

// Without a display the window cannot start: the program says so and ends
// with status 101, which shows that the window was what it tried.
TEST_F(RescueRun, WithoutTheExactOptionTheWindowStarts) {
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  // None of these holds the exact "--rescue-run": no arguments, two paths alone, the option in
  // other case, and the option with "=yes".
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {in.string(), out.string()}, {"--Rescue-Run", in.string(), out.string()},
           {"--rescue-run=yes", in.string(), out.string()}}) {
    const ProgramResult r = vestrim(args);
    EXPECT_EQ(r.exit_code, 101);
    // rfind with position 0 can only match at the start, so this checks that standard error begins
    // with the prefix.
    EXPECT_EQ(r.err.rfind("error while running Vestrim: ", 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // The output folder was never made, so no rescue run began.
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(RescueRun, OptionMayStandAnywhereAndTwice) {
  write_file(in / "a.eml", message("Ann <ann@example.org>", "Hello", "Body text here"));
  const std::string input = (in / "a.eml").string();
  // Each case writes to its own subfolder, 1, 2 or 3, so the single PDF can be checked per case.
  const std::vector<std::vector<std::string>> cases = {
      {input, "--rescue-run", (out / "1").string()},
      {"--rescue-run", "--rescue-run", input, (out / "2").string()},
      {"--rescue-run", input, (out / "3").string(), "ignored-fourth"},
  };
  for (const auto& args : cases) {
    const ProgramResult r = vestrim(args);
    EXPECT_EQ(r.exit_code, 0) << args.back() << r.err;
    EXPECT_EQ(r.err, "");
  }
  for (const char* sub : {"1", "2", "3"}) {
    ASSERT_EQ(pdfs_in(out / sub).size(), 1u) << sub;
    EXPECT_EQ(pdfs_in(out / sub)[0].filename(), "Ann - Hello - Mon_ 2 Mar 2020.pdf");
    const std::string text = check_pdfs(out / sub);
    EXPECT_NE(text.find("ann@example.org"), std::string::npos) << text;
    EXPECT_NE(text.find("Body text here"), std::string::npos) << text;
  }
  // The fourth argument is ignored: nothing of that name is created in the working folder.
  EXPECT_FALSE(fs::exists("ignored-fourth"));
}

TEST_F(RescueRun, OutputPathThatIsAFileStopsBeforeAnything) {
  write_file(out, "not a folder");
  // The input does not exist, yet the status is 2 with the folder message, so the output path is
  // checked before the input is read; the file at out keeps its content.
  const ProgramResult r = rescue(tmp / "does-not-exist.eml", out);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, out.string() + ": is a file, not a folder — choose a different output location\n");
  EXPECT_EQ(read_file(out), "not a folder");
}

TEST_F(RescueRun, EmptyFolderCreatesOutputWithParentsAndWritesNothing) {
  // Neither a .txt file nor a folder named sub.eml counts as an email file, so the run finds 0
  // inputs and ends with status 3.
  write_file(in / "readme.txt", "not mail");
  fs::create_directory(in / "sub.eml");
  const fs::path deep = out / "a" / "b";
  // The trailing slash is kept and comes back in the error text unchanged.
  const std::string input = in.string() + "/";  // named exactly as given
  const ProgramResult r = vestrim({"--rescue-run", input, deep.string()});
  EXPECT_EQ(r.exit_code, 3);
  // The output folder and its missing parents a and b are made even though nothing is written to
  // them.
  EXPECT_TRUE(fs::is_directory(deep));
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 1u) << r.out;
  EXPECT_EQ(summary_shape(lines[0]), summary(0, 0, 0, 0, "0"));
  EXPECT_EQ(r.err, "Nothing was written: no email files found in " + input +
                       " — Vestrim reads .eml, .msg and .mbox files.\n");
}

TEST_F(RescueRun, MissingInputFileIsOneFailedFile) {
  const fs::path missing = in / "missing.eml";
  const ProgramResult r = rescue(missing, out);
  EXPECT_EQ(r.exit_code, 3);
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 2u) << r.out;
  // The reason after "cannot read: " is the system's text for the failed open; a missing input
  // counts as one input and one failure.
  EXPECT_EQ(lines[0], missing.string() + ": cannot read: No such file or directory");
  EXPECT_EQ(summary_shape(lines[1]), summary(1, 0, 1, 0, "0"));
  EXPECT_EQ(r.err,
            "Nothing was written: 1 of 1 file(s) could not be read as an email (the reason is given above). "
            "Your originals are untouched.\n");
}

// Extensions match whatever their case (c.MSG, D.Mbox), and the lines come in byte order, so A and
// D come before b and c; a file named just ".eml", other extensions and subfolders are skipped.
TEST_F(RescueRun, FolderFilterOrderAndFormats) {
  write_file(in / "b.eml", message("b@example.org", "bee", "from b"));
  write_file(in / "A.eml", message("a@example.org", "ay", "from A"));
  // This .MSG holds plain mail text, not a compound file, and is still read as a mail, as its
  // line's "body from text/plain" shows.
  write_file(in / "c.MSG", message("c@example.org", "see", "an RFC 5322 message named .MSG"));
  write_file(in / "D.Mbox", mailbox({message("d@example.org", "dee", "in a mailbox")}));
  write_file(in / ".eml", message("hidden@example.org", "hidden", "never read"));
  write_file(in / "e.txt", message("e@example.org", "text", "never read"));
  fs::create_directory(in / "sub.eml");
  write_file(in / "sub.eml" / "inner.eml", message("inner@example.org", "inner", "never read"));

  const ProgramResult r = rescue(in, out);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const auto lines = lines_of(r.out);
  // Four files, the mailbox's own line, its one message, and SUMMARY; the wait: A.eml, D.Mbox,
  // D.Mbox #1, b.eml, c.MSG and SUMMARY.
  ASSERT_EQ(lines.size(), 6u) << r.out;
  EXPECT_TRUE(lines[0].starts_with("A.eml: -> a@example.org - ay - Mon_ 2 Mar 2020.pdf (")) << lines[0];
  EXPECT_EQ(lines[1], "D.Mbox: mbox with 1 message(s)");
  EXPECT_TRUE(lines[2].starts_with("D.Mbox #1: -> d@example.org - dee - ")) << lines[2];
  EXPECT_TRUE(lines[3].starts_with("b.eml: -> ")) << lines[3];
  EXPECT_TRUE(lines[4].starts_with("c.MSG: -> c@example.org - see - ")) << lines[4];
  EXPECT_NE(lines[4].find(" | body from text/plain (30 chars) | parts 1 | images inline 0 | "
                          "attachments embedded 0 | unsupported chars 0"),
            std::string::npos)
      << lines[4];
  EXPECT_TRUE(summary_shape(lines[5]).starts_with("SUMMARY: 4 input file(s), 4 read, 0 failed, 4 message(s) -> "));
  EXPECT_EQ(pdfs_in(out).size(), 4u);
  const std::string text = check_pdfs(out);
  // "never read" is only in the skipped files, so its absence shows none of them was converted.
  EXPECT_EQ(text.find("never read"), std::string::npos);
  EXPECT_NE(text.find("in a mailbox"), std::string::npos);
}

TEST_F(RescueRun, MailboxesNumberTheirMessages) {
  write_file(in / "one.mbox", mailbox({message("x@example.org", "only", "the one")}));
  write_file(in / "three.mbox", mailbox({message("x@example.org", "first", "one"),
                                         message("x@example.org", "second", "two"),
                                         message("x@example.org", "third", ">From is not a separator")}));
  // With no "From " line first the file is read as a single mail, so it gets no "mbox with" line
  // and no "#1".
  write_file(in / "plain.mbox", message("x@example.org", "not a mailbox", "no From line first"));
  const ProgramResult r = rescue(in, out);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const auto lines = lines_of(r.out);
  // one.mbox header and message, plain.mbox, three.mbox header and three messages, and SUMMARY: 8
  // lines, the files in name order.
  ASSERT_EQ(lines.size(), 8u) << r.out;
  EXPECT_EQ(lines[0], "one.mbox: mbox with 1 message(s)");
  EXPECT_TRUE(lines[1].starts_with("one.mbox #1: -> x@example.org - only - ")) << lines[1];
  EXPECT_TRUE(lines[2].starts_with("plain.mbox: -> x@example.org - not a mailbox - ")) << lines[2];
  EXPECT_EQ(lines[3], "three.mbox: mbox with 3 message(s)");
  for (int n = 1; n <= 3; ++n) {
    EXPECT_TRUE(lines[3 + n].starts_with("three.mbox #" + std::to_string(n) + ": -> ")) << lines[3 + n];
  }
  EXPECT_TRUE(summary_shape(lines[7]).starts_with("SUMMARY: 3 input file(s), 3 read, 0 failed, 5 message(s) -> "));
  const std::string text = check_pdfs(out);
  // A body line beginning with ">From" does not split the mailbox; it reaches the PDF as text.
  EXPECT_NE(text.find(">From is not a separator"), std::string::npos) << text;
}

// A path too long for the system (PATH_MAX, 4096 bytes) makes the second PDF
// of a mailbox unwritable, whoever runs the test (root included): the output
// folder lies so deep that a short name fits below it and a long one does not.
TEST_F(RescueRun, WriteFailureMidMailboxAbortsAndKeepsEarlierPdfs) {
  fs::path deep = out;
  // Adds components of at most 200 'd's until the path is 3900 bytes long; the last is cut to 3950
  // minus the length so far. Example: from 50 bytes, 19 full components give 3869 bytes, and the
  // 20th gets 81 'd's, ending at 3951 with its separator.
  while (deep.string().size() < 3900) {
    deep /= std::string(std::min<std::size_t>(200, 3950 - deep.string().size()), 'd');
  }
  fs::create_directories(deep);
  std::string long_subject;
  // Each of these characters takes 3 bytes in UTF-8.
  for (int i = 0; i < 110; ++i) long_subject += "你";  // 330 bytes in the name
  const fs::path box = in / "box.mbox";
  write_file(box, mailbox({message("x@example.org", "fine", "one"), message("x@example.org", long_subject, "two"),
                           message("x@example.org", "never", "three")}));
  const ProgramResult r = rescue(box, deep);
  // The failed write ends the run with status 2: only two lines reach standard output, so the
  // third message is never converted.
  EXPECT_EQ(r.exit_code, 2);
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 2u) << r.out;
  EXPECT_EQ(lines[0], "box.mbox: mbox with 3 message(s)");
  EXPECT_TRUE(lines[1].starts_with("box.mbox #1: -> x@example.org - fine - ")) << lines[1];
  std::string kept;  // the base name is cut within 228 bytes: 16 + 70 × 3
  for (int i = 0; i < 70; ++i) kept += "你";
  // After the cut the name holds only the sender and the kept part of the subject; about 3950
  // bytes of folder plus this name of over 230 bytes pass 4096, so the write fails.
  const std::string expected_path = (deep / ("x@example.org - " + kept + ".pdf")).string();
  EXPECT_EQ(r.err, expected_path + ": cannot write the PDF: File name too long\n");
  ASSERT_EQ(pdfs_in(deep).size(), 1u);
  check_pdfs(deep);
}

TEST_F(RescueRun, FailedAndWrittenFilesTogetherGiveAReport) {
  write_file(in / "good.eml", message("x@example.org", "good", "fine"));
  // A compound-file signature followed by zeros fails with the sector-shift reason.
  write_file(in / "outlook.msg", kCompoundFileSignature + std::string(504, '\0'));
  write_file(in / "tiny.msg", kCompoundFileSignature.substr(0, 7));  // too short for a compound file
  const ProgramResult r = rescue(in, out);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // One failed file among written ones leaves the status at 0 and standard error empty.
  EXPECT_EQ(r.err, "");
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 4u) << r.out;
  EXPECT_TRUE(lines[0].starts_with("good.eml: -> ")) << lines[0];
  EXPECT_EQ(lines[1],
            "outlook.msg: CFB container but not readable as .msg: unsupported CFB sector shift 0 (expected 9 or 12)");
  // Seven bytes are too few for a compound file, so tiny.msg is read as a mail with no sender and
  // no subject.
  EXPECT_TRUE(lines[2].starts_with("tiny.msg: -> - _no subject_ -.pdf (")) << lines[2];
  EXPECT_TRUE(summary_shape(lines[3]).starts_with("SUMMARY: 3 input file(s), 2 read, 1 failed, 2 message(s) -> "))
      << lines[3];
  check_pdfs(out);
}

// A file name that holds a line break and a SUMMARY line of its own stays on
// its one line: standard output carries exactly one SUMMARY line, the run's.
TEST_F(RescueRun, AFileNameCannotForgeASummaryLine) {
  write_file(in / "evil\nSUMMARY: 999 input file(s), 999 read, 0 failed.eml", message("x@example.org", "evil", "x"));
  const ProgramResult r = rescue(in, out);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 2u) << r.out;
  // The line break in the name shows as the bytes EF BF BD, the UTF-8 replacement character, so
  // the name stays on one line.
  EXPECT_TRUE(lines[0].starts_with("evil\xEF\xBF\xBDSUMMARY: 999 input file(s), 999 read, 0 failed.eml: -> "))
      << lines[0];
  const auto summaries = std::count_if(lines.begin(), lines.end(),
                                       [](const std::string& line) { return line.find("SUMMARY:") == 0; });
  EXPECT_EQ(summaries, 1);
  EXPECT_TRUE(summary_shape(lines[1]).starts_with("SUMMARY: 1 input file(s), 1 read, 0 failed, 1 message(s) -> "))
      << lines[1];
}

TEST_F(RescueRun, SameNameTwiceIsNumberedAndNothingIsOverwritten) {
  write_file(in / "a.eml", message("x@example.org", "same", "first"));
  write_file(in / "b.eml", message("x@example.org", "same", "second"));
  fs::create_directory(out);
  // A PDF already in the output folder under the name the first message would get; it must keep
  // its content.
  write_file(out / "x@example.org - same - Mon_ 2 Mar 2020.pdf", "mine");
  const ProgramResult r = rescue(in, out);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(read_file(out / "x@example.org - same - Mon_ 2 Mar 2020.pdf"), "mine");
  // The two new PDFs take " (2)" and " (3)" before .pdf, so neither the existing file nor each
  // other is overwritten.
  EXPECT_TRUE(fs::exists(out / "x@example.org - same - Mon_ 2 Mar 2020 (2).pdf"));
  EXPECT_TRUE(fs::exists(out / "x@example.org - same - Mon_ 2 Mar 2020 (3).pdf"));
}

// Progress lines that cannot be written change nothing: the PDFs are written
// and the exit code is the same.
TEST_F(RescueRun, FailingStandardOutputIsIgnored) {
  write_file(in / "a.eml", message("x@example.org", "one", "first"));
  write_file(in / "b.eml", message("x@example.org", "two", "second"));
  const std::vector<std::pair<const char*, testing::StdoutTo>> cases = {
      {"full", testing::StdoutTo::FullDevice}, {"pipe", testing::StdoutTo::ClosedPipe}};
  // FullDevice makes every write to standard output fail with ENOSPC; ClosedPipe raises SIGPIPE,
  // so a signal of 0 shows the program is not ended by it.
  for (const auto& [name, target] : cases) {
    const ProgramResult r =
        run_program(kProgram, {"--rescue-run", in.string(), (out / name).string()}, target);
    EXPECT_EQ(r.signal, 0) << name;
    EXPECT_EQ(r.exit_code, 0) << name << r.err;
    EXPECT_EQ(r.err, "") << name;
    EXPECT_EQ(pdfs_in(out / name).size(), 2u) << name;
  }
}

TEST_F(RescueRun, BundledSamplesConvert) {
  if (!fs::is_directory("samples")) GTEST_SKIP() << "samples/ not found (run from the source root)";
  const ProgramResult r = rescue("samples", out);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 10u) << r.out;  // 5 messages, a mailbox line and 3 messages, SUMMARY
  EXPECT_NE(lines[6].find("| images inline 2 | attachments embedded 3 |"), std::string::npos) << r.out;
  // The eighth line is the Outlook sample's; its counts include one attached message rendered as a
  // section.
  EXPECT_TRUE(lines[7].starts_with("outlook-sample.msg: .msg [IPM.Note] -> ")) << lines[7];
  EXPECT_NE(lines[7].find("| recipients 2 | attachments embedded 3 | images inline 1 | nested messages 1 |"),
            std::string::npos)
      << lines[7];
  // Six input files, one of them the mailbox of 3, give 8 messages.
  EXPECT_TRUE(summary_shape(lines[9]).starts_with("SUMMARY: 6 input file(s), 6 read, 0 failed, 8 message(s)"));
  // No line of the bundled samples carries a notes part.
  EXPECT_EQ(r.out.find("notes:"), std::string::npos) << r.out;
  EXPECT_EQ(pdfs_in(out).size(), 8u);
  const std::string text = check_pdfs(out);
  for (const char* expected : {"Quarterly plan, first draft", "grace@example.net", "quarterly plan. Three points",
                               "March news", "Garden chairs & tables", "site-photo.jpg", "floor-plan.pdf",
                               "Καλημέρα κόσμε", "Здравствуйте", "你好", "Great, see you then.",
                               "Site photos and the visit minutes (Outlook sample)", "quotes-chart.png",
                               "level 1 — rendered inline", "Minutes of the site visit on Monday.",
                               "measurements.txt"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  }
}

// Every file of the shared corpus gives a PDF or a failure line, and the
// program survives all of them.
TEST_F(RescueRun, CorpusFilesEachGiveAPdfOrAFailureLine) {
  for (const char* folder : {"../shared/corpus/eml", "../shared/corpus/mbox"}) {
    // GTEST_SKIP ends the whole test, so a missing mbox folder skips the test even after the eml
    // folder has been checked.
    if (!fs::is_directory(folder)) GTEST_SKIP() << folder << " not found";
    // Each corpus folder gets its own output subfolder, named after it.
    const fs::path target = out / fs::path(folder).filename();
    const ProgramResult r = rescue(folder, target);
    EXPECT_EQ(r.exit_code, 0) << folder << r.err;
    std::set<std::string> seen;
    for (const auto& line : lines_of(r.out)) seen.insert(line.substr(0, line.find(": ")));
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      // A file counts as reported when a line begins with its name, with its name and " #1" for
      // the first message of a mailbox, or with its full path.
      const bool reported = seen.contains(name) || seen.contains(name + " #1") ||
                            seen.contains(entry.path().string());
      EXPECT_TRUE(reported) << name << " has no line in\n" << r.out;
    }
    EXPECT_TRUE(lines_of(r.out).back().starts_with("SUMMARY: ")) << r.out;
    check_pdfs(target, true);
  }
}

}  // namespace
}  // namespace vestrim
