// Each way of write_new_file on an ordinary folder: the file is whole under
// the first free name, nothing existing is replaced, and no hidden file is
// left behind, whether the write succeeds or fails.

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "lib/new_file.h"
#include "lib/test_temp_dir.h"

namespace vestrim::lib {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// One starting way to run each test with, and the label printed when an expectation fails for it.
struct Way {
  const char* what;
  WriteWay way;
};
const Way kWays[] = {{"unnamed then link", WriteWay::UnnamedThenLink},
                     {"hidden then link", WriteWay::HiddenThenLink},
                     {"hidden then rename", WriteWay::HiddenThenRename},
                     {"in place", WriteWay::InPlace}};

// Every entry directly in `dir`, as a set so the comparison ignores listing order; used to show
// that no hidden or partial file is left.
std::set<std::string> entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// Views the string's bytes without copying, so the string must outlive the span.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// "out.pdf", "out (2).pdf" ... in `dir`.
NameFor names_in(const fs::path& dir, const std::string& stem = "out") {
  // dir and stem are captured by value because the NameFor outlives this call; n = 4 with stem
  // "out" gives dir / "out (4).pdf".
  return [dir, stem](std::uint64_t n) {
    return dir / (n == 1 ? stem + ".pdf" : fmt::format("{} ({}).pdf", stem, n));
  };
}

// The umask can only be read by setting it, so it is set to 0 and put straight back.
mode_t current_umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

TEST(WriteNewFile, EachWayTakesTheFirstFreeNameAndReplacesNothing) {
  const std::string head = "%PDF-1.4\n";
  const std::string tail = "trailer\n%%EOF\n";
  const std::vector<std::span<const std::uint8_t>> ranges = {bytes_of(head), bytes_of(tail)};
  for (const Way& row : kWays) {
    TempDir dir;
    TempDir elsewhere;
    // Names 1, 2 and 3 are taken by a regular file, a dangling symlink and a directory, so the
    // first free name is 4.
    write_file(dir / "out.pdf", "someone else's");
    fs::create_symlink(elsewhere / "victim", dir / "out (2).pdf");  // dangling: writing through it creates victim
    fs::create_directory(dir / "out (3).pdf");
    WriteWay way = row.way;
    Result<NewFile> file = write_new_file(dir.path(), ByteSpans(ranges), 1, names_in(dir.path()), way, "cannot write");
    ASSERT_TRUE(file) << row.what << ": " << file.error();
    EXPECT_EQ(file->path, dir / "out (4).pdf") << row.what;
    EXPECT_EQ(file->number, 4u) << row.what;
    // An ordinary folder can do every way, so `way` must come back unchanged; a fallback would
    // show as a different value.
    EXPECT_EQ(way, row.way) << row.what;
    EXPECT_EQ(read_file(file->path), head + tail) << row.what;
    // Whatever the way, the file gets 0666 less the umask; a umask of 022 gives 0644.
    EXPECT_EQ(fs::status(file->path).permissions(), static_cast<fs::perms>(0666 & ~current_umask())) << row.what;
    EXPECT_EQ(read_file(dir / "out.pdf"), "someone else's") << row.what;
    EXPECT_FALSE(fs::exists(elsewhere / "victim")) << row.what;
    EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"out.pdf", "out (2).pdf", "out (3).pdf", "out (4).pdf"}))
        << row.what;

    // A later file of the same folder starting further on takes its number.
    Result<NewFile> later = write_new_file(dir.path(), ByteSpans(ranges), 6, names_in(dir.path()), way, "cannot write");
    ASSERT_TRUE(later) << row.what << ": " << later.error();
    EXPECT_EQ(later->path, dir / "out (6).pdf") << row.what;
  }
}

// Writing more than the process may put in one file (RLIMIT_FSIZE) fails the
// write itself with EFBIG, as a full disk would with ENOSPC.
class FileSizeLimit {
 public:
  // Ignoring SIGXFSZ makes an oversized write fail with EFBIG instead of ending the process. The
  // hard limit is kept, so the destructor can raise the soft limit back.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    const ::rlimit limited{bytes, saved_.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, old_handler_);
  }
  // Not copyable, so the saved limit and handler are restored exactly once.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  ::rlimit saved_{};
  ::sighandler_t old_handler_;
};

TEST(WriteNewFile, EachWayLeavesNothingBehindWhenTheWriteOrTheNamingFails) {
  const std::string data(64 * 1024, 'x');
  const std::span<const std::uint8_t> whole = bytes_of(data);
  const std::string long_stem(300, 'n');  // past the 255 bytes a name may hold
  for (const Way& row : kWays) {
    TempDir dir;
    WriteWay way = row.way;
    // The naming fails with ENAMETOOLONG, and the error names the first final path tried.
    Result<NewFile> too_long = write_new_file(dir.path(), ByteSpans(&whole, 1), 1,
                                              names_in(dir.path(), long_stem), way, "cannot write the PDF");
    ASSERT_FALSE(too_long) << row.what;
    EXPECT_EQ(too_long.error(), (dir / (long_stem + ".pdf")).string() + ": cannot write the PDF: File name too long")
        << row.what;
    EXPECT_EQ(entries(dir.path()), std::set<std::string>{}) << row.what;

    // The lambda confines the 4096-byte limit to this one call, so it is lifted before the
    // expectations run; the 64 KiB data passes it.
    Result<NewFile> too_big = [&] {
      const FileSizeLimit limit(4096);
      return write_new_file(dir.path(), ByteSpans(&whole, 1), 2, names_in(dir.path()), way,
                            "cannot write the PDF");
    }();
    ASSERT_FALSE(too_big) << row.what;
    // Starting at 2, the error names "out (2).pdf", the first name concerned, even though name 1
    // is free.
    EXPECT_EQ(too_big.error(), (dir / "out (2).pdf").string() + ": cannot write the PDF: File too large") << row.what;
    EXPECT_EQ(entries(dir.path()), std::set<std::string>{}) << row.what;
  }
}

// combine's output named without a folder lies in the working folder.
TEST(WriteNewFile, ANameWithoutAFolderIsWrittenInTheWorkingFolder) {
  TempDir dir;
  const fs::path before = fs::current_path();
  // The working folder is put back before any ASSERT, so a failure does not leave the process
  // inside a folder that TempDir removes.
  fs::current_path(dir.path());
  WriteWay way = WriteWay::UnnamedThenLink;
  const std::string data = "%PDF";
  const std::span<const std::uint8_t> whole = bytes_of(data);
  // An empty folder and a bare name both resolve against the working folder.
  Result<NewFile> file = write_new_file(fs::path(), ByteSpans(&whole, 1), 1,
                                        [](std::uint64_t) { return fs::path("here.pdf"); }, way, "cannot write");
  fs::current_path(before);
  ASSERT_TRUE(file) << file.error();
  EXPECT_EQ(read_file(dir / "here.pdf"), "%PDF");
  EXPECT_EQ(entries(dir.path()), std::set<std::string>{"here.pdf"});
}

}  // namespace
}  // namespace vestrim::lib
