// Real .msg files, and an independent reader (python3-olefile) as judge of
// the strings the reader takes from them and of the standalone files it
// makes for attached messages.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "cfb/testing/msg_builder.h"
#include "msg/msg_reader.h"
#include "msg/msg_test_support.h"

namespace vestrim::msg {
namespace {

namespace fs = std::filesystem;
using testing::Blob;
using testing::MsgObject;

// Every script run and the availability check use this interpreter; a test that needs it skips
// when it is not executable or cannot import olefile.
constexpr const char* kPython = "/usr/bin/python3";
// Resolved against the working directory of the test run; when it is not a directory, corpus_files
// gives no files and the tests that need them skip.
const fs::path kCorpus = "../shared/corpus/msg";

// Prints "key hex-of-UTF-8" lines for the root message of a .msg file (or
// of the storage given as the second argument): its strings read the way an
// Outlook reader reads them, from the Unicode stream, else the 8-bit stream
// in the message's code page, trailing NULs removed; for the sender the
// first non-blank of its properties.
constexpr const char* kStringsScript = R"(
import sys, struct, olefile
ole = olefile.OleFileIO(sys.argv[1])
base = [p for p in sys.argv[2].split('/') if p] if len(sys.argv) > 2 else []
header = 32 if not base else 24
white = set('\t\n\v\f\r \x85\xa0\u1680\u2028\u2029\u202f\u205f\u3000') | set(chr(c) for c in range(0x2000, 0x200b))
def blank(s): return all(c in white for c in s)
def stream(name):
    path = base + [name]
    return ole.openstream(path).read() if ole.exists(path) else None
pages = {}
props = stream('__properties_version1.0') or b''
for k in range(header, len(props) - 15, 16):
    t, i = struct.unpack('<HH', props[k:k + 4])
    if t == 3 and i not in pages: pages[i] = struct.unpack('<i', props[k + 8:k + 12])[0] & 0xffffffff
# The internet code page alone stands for the Windows page of its script.
script = {50220: 932, 50221: 932, 50222: 932, 51932: 932, 50225: 949, 51949: 949, 52936: 936, 54936: 936,
          20866: 1251, 21866: 1251, 28595: 1251, 28591: 1252, 28605: 1252, 28592: 1250, 28597: 1253,
          28599: 1254, 28598: 1255, 38598: 1255, 28596: 1256, 28594: 1257, 28603: 1257}
page = pages[0x3FFD] if 0x3FFD in pages else script.get(pages.get(0x3FDE, 1252), pages.get(0x3FDE, 1252))
codecs = {1250: 'cp1250', 1251: 'cp1251', 1252: 'cp1252', 0: 'cp1252', 20127: 'latin-1', 28591: 'latin-1',
          65001: 'utf-8', 932: 'cp932', 936: 'gbk', 949: 'cp949', 950: 'cp950'}
def text(pid):
    u = stream('__substg1.0_%04X001F' % pid)
    if u is not None: return u[:len(u) // 2 * 2].decode('utf-16-le', 'replace').rstrip('\0')
    b = stream('__substg1.0_%04X001E' % pid)
    if b is None: return ''
    return b.decode(codecs.get(page, 'latin-1'), 'replace').rstrip('\0')
def first(*ids):
    for i in ids:
        t = text(i)
        if not blank(t): return t
    return ''
out = {'unicode': '1' if stream('__substg1.0_0037001F') is not None else '0', 'page': str(page),
       'subject': text(0x0037), 'sender_name': first(0x0C1A, 0x0042),
       'sender_address': first(0x5D01, 0x5D02, 0x0C1F, 0x0065), 'display_to': text(0x0E04),
       'display_cc': text(0x0E03), 'body': text(0x1000), 'header_ok': '1' if len(props) >= header else '0'}
for k, v in out.items(): print(k, v.encode('utf-8').hex())
)";

// Requires both an executable interpreter and a zero exit status from importing olefile; stderr is
// discarded, so a missing module shows only as the skip message.
bool olefile_available() {
  return access(kPython, X_OK) == 0 &&
         std::system(fmt::format("{} -c 'import olefile' 2>/dev/null", kPython).c_str()) == 0;
}

// Reads the whole file as raw bytes; a path that cannot be opened gives an empty Blob, which
// read_msg then judges like any other input.
Blob read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Blob((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Turns each pair of hex digits back into one byte, so the UTF-8 that the script hex-encoded
// returns byte for byte; "c3bc" gives the two bytes of "ü", an empty string gives an empty result,
// and an odd trailing digit is dropped.
std::string unhex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// What the script prints for `file` (and the storage at `storage`).
std::map<std::string, std::string> olefile_strings(const fs::path& file, const std::string& storage = "") {
  // The process id in the name keeps test processes that run at once from writing over each
  // other's script.
  const fs::path script = fs::temp_directory_path() / fmt::format("vestrim_msg_strings_{}.py", getpid());
  std::ofstream(script) << kStringsScript;
  std::string out;
  // Both paths are passed quoted; an empty storage becomes an empty second argument, which the
  // script's split turns into the root, with its 32-byte property header. If popen fails, the
  // output stays empty and the map comes back empty.
  if (FILE* pipe = popen(fmt::format("{} {} '{}' '{}'", kPython, script.string(), file.string(), storage).c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  fs::remove(script);
  std::map<std::string, std::string> values;
  std::size_t start = 0;
  while (start < out.size()) {
    // A last line without a newline still counts: find gives npos, which min clamps to the
    // output's size.
    const std::size_t end = std::min(out.find('\n', start), out.size());
    const std::string line = out.substr(start, end - start);
    const std::size_t space = line.find(' ');
    // Only the first space splits key from value, because the value is hex and holds no spaces; a
    // line with no space is skipped.
    if (space != std::string::npos) values[line.substr(0, space)] = unhex(line.substr(space + 1));
    start = end + 1;
  }
  return values;
}

std::vector<fs::path> corpus_files() {
  std::vector<fs::path> files;
  // No corpus directory gives an empty list rather than an error.
  if (!fs::is_directory(kCorpus)) return files;
  for (const fs::directory_entry& e : fs::directory_iterator(kCorpus)) {
    if (e.path().extension() == ".msg") files.push_back(e.path());
  }
  // Directory iteration order is unspecified; sorting keeps the order of files and their traces
  // the same on every run.
  std::sort(files.begin(), files.end());
  return files;
}

// Every key is looked up with at(), so callers first check that the script printed a subject,
// which it does only when it runs to the end.
void expect_same_strings(const MsgMessage& m, const std::map<std::string, std::string>& theirs) {
  EXPECT_EQ(m.subject, theirs.at("subject"));
  EXPECT_EQ(m.sender_name, theirs.at("sender_name"));
  EXPECT_EQ(m.sender_address, theirs.at("sender_address"));
  EXPECT_EQ(m.display_to, theirs.at("display_to"));
  EXPECT_EQ(m.display_cc, theirs.at("display_cc"));
  // The plain body is the body whenever it is not blank.
  if (m.body_source == "body") {
    EXPECT_EQ(m.body, theirs.at("body"));
  } else {
    // Otherwise the reader took the body from HTML or RTF, which the script does not decode; the
    // plain body stream must then be blank, judged by space, tab, CR and LF alone.
    EXPECT_EQ(theirs.at("body").find_first_not_of(" \t\r\n"), std::string::npos);
  }
}

TEST(MsgCorpus, EveryFileReads) {
  const std::vector<fs::path> files = corpus_files();
  if (files.empty()) GTEST_SKIP() << kCorpus << " is absent";
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.filename().string());
    Result<MsgMessage> m = read_msg(read_file(path));
    // Each corpus file must read, and must give a non-empty message class.
    ASSERT_TRUE(m.ok()) << m.error();
    EXPECT_NE(m->message_class, "");
  }
}

TEST(MsgCorpus, TheDamagedFileIsReadAsFarAsItGoes) {
  // A fuzzer-made file whose length is not a whole number of sectors: the
  // tolerant reader still finds the message; what its damaged attachment
  // lacks becomes a note.
  const fs::path path = kCorpus / "poi_clusterfuzz-4735011465854976.msg";
  if (!fs::exists(path)) GTEST_SKIP() << path << " is absent";
  Result<MsgMessage> m = read_msg(read_file(path));
  ASSERT_TRUE(m.ok()) << m.error();
  EXPECT_EQ(m->subject, "test pi\u00E8ce jointe 1");
  EXPECT_EQ(m->sender_address, "nicolas1.23456@free.fr");
  EXPECT_EQ(m->body_source, "body");
  // Both attachment records remain even though one lacks its data; the note about it is the only
  // note the file yields.
  EXPECT_EQ(m->attachments.size(), 2u);
  EXPECT_EQ(m->notes, std::vector<std::string>{"__attach_version1.0_#00000000: attach method 1, no data stream "
                                               "(__substg1.0_37010102) — a reference-only attachment; nothing to "
                                               "embed"});
}

TEST(MsgCorpus, StringsMatchAnIndependentReader) {
  const std::vector<fs::path> files = corpus_files();
  if (files.empty()) GTEST_SKIP() << kCorpus << " is absent";
  if (!olefile_available()) GTEST_SKIP() << "python3-olefile is not installed";
  int unicode = 0;
  int eight_bit = 0;
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.filename().string());
    const std::map<std::string, std::string> theirs = olefile_strings(path);
    // A missing subject key means the script stopped before printing, as a successful run prints
    // every key.
    ASSERT_TRUE(theirs.count("subject")) << "olefile could not read the file";
    Result<MsgMessage> m = read_msg(read_file(path));
    ASSERT_TRUE(m.ok());
    // The script sets "unicode" only when the Unicode subject stream exists; then every string is
    // compared. For 8-bit files only the code page and the subject are compared.
    if (theirs.at("unicode") == "1") {
      ++unicode;
      expect_same_strings(*m, theirs);
    } else {
      // 8-bit strings: the subject decoded through the message's code page.
      ++eight_bit;
      EXPECT_EQ(std::to_string(m->code_page), theirs.at("page"));
      EXPECT_EQ(m->subject, theirs.at("subject"));
    }
  }
  // Requiring both kinds keeps either branch from going untested when the corpus changes.
  EXPECT_GT(unicode, 0);
  EXPECT_GT(eight_bit, 0);
}

TEST(MsgCorpus, CodePageSubjectsInTheirScript) {
  const fs::path path = kCorpus / "poi_ASCII_CP1251_LCID1049.msg";
  if (!fs::exists(path)) GTEST_SKIP() << path << " is absent";
  Result<MsgMessage> m = read_msg(read_file(path));
  ASSERT_TRUE(m.ok());
  // The 8-bit streams are decoded through code page 1251, and reading them leaves no note.
  EXPECT_EQ(m->code_page, 1251u);
  EXPECT_EQ(m->subject, "Subject \u0430\u0432\u0442\u043E\u043C\u0430\u0442\u0438\u0447\u0435\u0441\u043A\u0438 Subject");
  EXPECT_EQ(m->body, "Body \u0430\u0432\u0442\u043E\u043C\u0430\u0442\u0438\u0447\u0435\u0441\u043A\u0438 Body");
  EXPECT_TRUE(m->notes.empty());
}

// Writes each attached message's standalone file and checks that an
// independent reader opens it with the strings of the parsed message, and
// that it reads back through read_msg the same. Gives how many were checked.
int check_standalone_files(const MsgMessage& m, const std::string& label) {
  int checked = 0;
  for (const MsgAttachment& a : m.attachments) {
    if (!a.embedded) continue;
    SCOPED_TRACE(label + " / " + a.name);
    EXPECT_FALSE(a.data.empty());
    // One path per process serves every attachment: it is removed right after the script has read
    // it and before the recursion writes its own file there.
    const fs::path file = fs::temp_directory_path() / fmt::format("vestrim_msg_standalone_{}.msg", getpid());
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(a.data.data()),
                                                static_cast<std::streamsize>(a.data.size()));
    const std::map<std::string, std::string> theirs = olefile_strings(file);
    fs::remove(file);
    EXPECT_EQ(theirs.count("subject"), 1u) << "olefile could not open the standalone file";
    if (theirs.count("subject")) {
      // The standalone file is read as a root, so its property stream must hold at least the
      // 32-byte header of a root rather than the 24 bytes of an attached storage.
      EXPECT_EQ(theirs.at("header_ok"), "1");
      expect_same_strings(*a.embedded, theirs);
    }
    // The standalone bytes must also round-trip through this reader, giving the same subject,
    // body, body source and attachment count as the parsed tree.
    Result<MsgMessage> again = read_msg(a.data);
    EXPECT_TRUE(again.ok());
    if (again.ok()) {
      EXPECT_EQ(again->subject, a.embedded->subject);
      EXPECT_EQ(again->body, a.embedded->body);
      EXPECT_EQ(again->body_source, a.embedded->body_source);
      EXPECT_EQ(again->attachments.size(), a.embedded->attachments.size());
    }
    // Counts this attached message and every one nested in it; for the built file, outer gives 1
    // for middle plus 1 for inner, making 2.
    checked += 1 + check_standalone_files(*a.embedded, label + " / " + a.name);
  }
  return checked;
}

TEST(MsgCorpus, StandaloneFilesOfAttachedMessagesOpenElsewhere) {
  if (!olefile_available()) GTEST_SKIP() << "python3-olefile is not installed";
  // A built file with two levels of attached messages.
  MsgObject inner = MsgObject{}.text(0x0037, "Inner \u00FC").text(0x1000, "inner body").text(0x0C1A, "In");
  MsgObject middle = MsgObject{}.text(0x0037, "Middle").text(0x1000, "middle body").text(0x0E04, "Ann");
  middle.recipient(MsgObject{}.text(0x3001, "Ann"));
  middle.attachment(MsgObject{}.int32(0x3705, 5).embed(inner));
  MsgObject outer = MsgObject{}.text(0x0037, "Outer");
  outer.attachment(MsgObject{}.int32(0x3705, 5).embed(middle));
  // The file is built in memory, so this part needs no corpus.
  Result<MsgMessage> built = read_msg(cfb::testing::build_msg(outer));
  ASSERT_TRUE(built.ok());
  EXPECT_EQ(check_standalone_files(*built, "built"), 2);

  int from_corpus = 0;
  for (const fs::path& path : corpus_files()) {
    Result<MsgMessage> m = read_msg(read_file(path));
    // Files that fail to read are passed over here; EveryFileReads reports them.
    if (m.ok()) from_corpus += check_standalone_files(*m, path.filename().string());
  }
  // At least two attached messages are required from the corpus only when it is present.
  if (fs::is_directory(kCorpus)) {
    EXPECT_GE(from_corpus, 2);
  }
}

}  // namespace
}  // namespace vestrim::msg
