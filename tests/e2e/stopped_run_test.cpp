// A rescue run killed at any moment leaves no cut-off PDF under a final
// name: whenever the kill lands, every *.pdf in the output folder is whole.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "lib/test_temp_dir.h"
#include "rescue_support.h"

namespace vestrim {
namespace {

namespace fs = std::filesystem;
using e2e::find_tool;
using e2e::kProgram;
using testing::ProgramResult;
using testing::read_file;
using testing::run_program;
using testing::start_program;
using testing::StdoutTo;
using testing::wait_for_program;
using testing::write_file;

// A message with an attachment of about `size` bytes that do not compress:
// its PDF is about as large, and takes a while to write.
std::string message_with_attachment(const std::string& subject, std::size_t size, std::uint32_t seed) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out = "From: Ann <ann@example.org>\nTo: bob@example.net\nDate: Mon, 2 Mar 2020 10:00:00 +0000\n"
                    "Subject: " + subject + "\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n"
                    "--b\nContent-Type: text/plain\n\nSee the attachment.\n--b\n"
                    "Content-Type: application/octet-stream; name=data.bin\n"
                    "Content-Transfer-Encoding: base64\n\n";
  std::uint32_t state = seed;
  for (std::size_t written = 0; written < size / 3 * 4; ++written) {
    state = state * 1664525u + 1013904223u;
    out += kDigits[state >> 26];
    if (written % 76 == 75) out += '\n';
  }
  return out + "\n--b--\n";
}

// Whether the process has a file open in `folder`: one of its PDFs is being
// written. False once it has ended.
bool writing_into(pid_t pid, const fs::path& folder) {
  std::error_code ec;
  const std::string prefix = folder.string() + "/";
  for (fs::directory_iterator it(fs::path("/proc") / std::to_string(pid) / "fd", ec), end; !ec && it != end;
       it.increment(ec)) {
    const fs::path target = fs::read_symlink(it->path(), ec);
    if (!ec && target.string().starts_with(prefix)) return true;
  }
  return false;
}

bool has_ended(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// When to kill the run.
enum class Moment : std::uint8_t { AtStart, DuringFirstWrite, DuringSecondWrite };

TEST(StoppedRun, AKilledRescueRunLeavesNoCutOffPdf) {
  testing::TempDir tmp;
  const fs::path in = tmp / "in";
  fs::create_directory(in);
  for (int i = 0; i < 3; ++i) {
    const std::string subject = "large " + std::to_string(i);
    write_file(in / (subject + ".eml"), message_with_attachment(subject, 4u << 20, static_cast<std::uint32_t>(i)));
  }
  const std::string qpdf = find_tool("qpdf");
  // The run to its end first: the name and size of every PDF it writes.
  const fs::path whole = tmp / "whole";
  const ProgramResult full = run_program(kProgram, {"--rescue-run", in.string(), whole.string()});
  ASSERT_EQ(full.exit_code, 0) << full.err;
  std::map<std::string, std::uintmax_t> sizes;
  for (const auto& entry : fs::directory_iterator(whole)) sizes[entry.path().filename().string()] = entry.file_size();
  ASSERT_EQ(sizes.size(), 3u);

  // Every PDF in `out` is one the whole run writes, as large, and sound.
  const auto expect_whole_pdfs = [&](const fs::path& out, const char* what) {
    std::error_code ec;
    for (fs::directory_iterator it(out, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (!name.ends_with(".pdf")) continue;  // a hidden file, where the system has no unnamed ones
      ASSERT_TRUE(sizes.contains(name)) << what << ": " << name;
      EXPECT_EQ(it->file_size(), sizes[name]) << what << ": " << name;
      EXPECT_TRUE(read_file(it->path()).ends_with("%%EOF\n")) << what << ": " << name;
      if (!qpdf.empty()) {
        const ProgramResult check = run_program(qpdf, {"--check", it->path().string()});
        EXPECT_EQ(check.exit_code, 0) << what << ": " << name << "\n" << check.out;
      }
    }
  };
  expect_whole_pdfs(whole, "after the end");

  const struct {
    const char* what;
    Moment moment;
  } rows[] = {{"at start", Moment::AtStart},
              {"during the first write", Moment::DuringFirstWrite},
              {"during the second write", Moment::DuringSecondWrite}};
  for (const auto& row : rows) {
    const fs::path out = tmp / row.what;
    const pid_t pid = start_program(kProgram, {"--rescue-run", in.string(), out.string()}, StdoutTo::Capture,
                                    "/dev/null", "/dev/null");
    ASSERT_GT(pid, 0);
    // Waits for the moment, or for the end of the run if it never comes:
    // what is checked holds wherever the kill lands.
    const int writes_wanted = row.moment == Moment::AtStart ? 0 : row.moment == Moment::DuringFirstWrite ? 1 : 2;
    int writes_seen = 0;
    bool was_writing = false;
    while (writes_seen < writes_wanted && !has_ended(pid)) {
      const bool writing = writing_into(pid, out);
      if (writing && !was_writing) ++writes_seen;
      was_writing = writing;
    }
    ::kill(pid, SIGKILL);
    ProgramResult ended;
    wait_for_program(pid, ended);
    expect_whole_pdfs(out, row.what);
  }
}

}  // namespace
}  // namespace vestrim
