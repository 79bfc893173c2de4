// Files whose directory leads the reader deep, round a cycle, or to one
// subtree or stream from many places: the read returns a finite tree within
// the file's bounds, on a small stack.
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "cfb/cfb_file.h"
#include "cfb/chain.h"
#include "cfb/extract_budget.h"
#include "cfb/testing/msg_builder.h"
#include "cfb/testing/msg_shapes.h"
#include "msg/limits.h"
#include "msg/msg_reader.h"
#include "msg/msg_test_support.h"

namespace vestrim::msg {
namespace {

using cfb::testing::build_msg;
using testing::Blob;
using testing::MsgObject;

// Runs `work` on a thread with a stack of 512 KiB.
void on_small_stack(const std::function<void()>& work) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, 512 * 1024), 0);
  pthread_t thread;
  auto run = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&work)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

// Directory entries of a written file, to point them elsewhere.
class Directory {
 public:
  explicit Directory(Blob& bytes) : bytes_(bytes) {
    Result<cfb::CfbFile> file = cfb::CfbFile::open(bytes_);
    EXPECT_TRUE(file.ok());
    if (!file) return;
    names_.reserve(file->entries.size());
    for (const cfb::CfbDirEntry& e : file->entries) names_.push_back(e.name);
    const std::uint32_t first = bytes::le_or<std::uint32_t>(bytes_, 0x30, 0xFFFFFFFE);
    for (const std::uint32_t sector : cfb::follow_chain(file->fat, first)) {
      for (std::size_t k = 0; k < 4; ++k) offsets_.push_back((std::size_t{sector} + 1) * 512 + 128 * k);
    }
  }

  // Ids of the entries named `name`, in directory order.
  std::vector<std::size_t> named(const std::string& name) const {
    std::vector<std::size_t> ids;
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (names_[i] == name) ids.push_back(i);
    }
    return ids;
  }

  std::uint32_t u32(std::size_t id, std::size_t field) const {
    return bytes::le_or<std::uint32_t>(bytes_, offsets_.at(id) + field, 0);
  }
  void set_u32(std::size_t id, std::size_t field, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) bytes_.at(offsets_.at(id) + field + i) = static_cast<std::uint8_t>(v >> (8 * i));
  }

  // Points every entry named `name` at the sectors of the one whose size is
  // `size`, so that all of them read its bytes; gives how many there are.
  std::size_t share_sectors(const std::string& name, std::uint32_t size) {
    const std::vector<std::size_t> ids = named(name);
    std::size_t source = 0;
    for (const std::size_t id : ids) {
      if (u32(id, kSize) == size) source = id;
    }
    const std::uint32_t start = u32(source, kStart);
    for (const std::size_t id : ids) {
      set_u32(id, kStart, start);
      set_u32(id, kSize, size);
    }
    return ids.size();
  }

  static constexpr std::size_t kChild = 0x4C;
  static constexpr std::size_t kStart = 0x74;
  static constexpr std::size_t kSize = 0x78;

 private:
  Blob& bytes_;
  std::vector<std::string> names_;
  std::vector<std::size_t> offsets_;
};

struct TreeTotals {
  std::size_t messages = 0;
  std::size_t attachments = 0;
  std::uint64_t bytes = 0;  // attachment data and the largest texts
  unsigned depth = 0;
};

void add_totals(const MsgMessage& m, unsigned depth, TreeTotals& totals) {
  ++totals.messages;
  totals.depth = std::max(totals.depth, depth);
  totals.bytes += m.body.size() + m.body_html.value_or("").size() + m.subject.size();
  for (const MsgAttachment& a : m.attachments) {
    ++totals.attachments;
    totals.bytes += a.data.size();
    if (a.embedded) add_totals(*a.embedded, depth + 1, totals);
  }
}

// read_msg of `file` on a thread with a stack of 512 KiB.
Result<MsgMessage> read_on_small_stack(const Blob& file) {
  Result<MsgMessage> read = Error{"not read"};
  on_small_stack([&] { read = read_msg(file); });
  return read;
}

TreeTotals totals_of(const MsgMessage& message) {
  TreeTotals totals;
  add_totals(message, 0, totals);
  return totals;
}

MsgObject attached(MsgObject message) { return MsgObject{}.int32(0x3705, 5).embed(std::move(message)); }

// A message with `levels` messages attached one inside the other.
MsgObject nested(unsigned levels) {
  MsgObject message = MsgObject{}.text(0x0037, fmt::format("Level {}", levels)).text(0x1000, "deepest");
  for (unsigned level = levels; level-- > 0;) {
    message = MsgObject{}.text(0x0037, fmt::format("Level {}", level)).attachment(attached(std::move(message)));
  }
  return message;
}

constexpr char kDeeper[] = "__attach_version1.0_#00000000: attached message nested deeper than 64 levels; not rendered";
constexpr char kExtractionLimits[] =
    "__attach_version1.0_#00000000: embedded message rendered inline but standalone .msg extraction failed: CFB "
    "storage tree exceeds extraction safety limits";

TEST(MsgBounds, AttachedMessagesNest64LevelsOnASmallStack) {
  const Blob file = build_msg(nested(200));
  ASSERT_FALSE(file.empty());
  Result<MsgMessage> read = read_on_small_stack(file);
  ASSERT_TRUE(read.ok());

  const MsgMessage* m = &*read;
  for (unsigned level = 0; level < kMaxAttachedMessageDepth; ++level) {
    ASSERT_EQ(m->subject, fmt::format("Level {}", level));
    ASSERT_EQ(m->attachments.size(), 1u);
    ASSERT_TRUE(m->attachments[0].embedded) << level;
    m = m->attachments[0].embedded.get();
  }
  EXPECT_EQ(m->subject, "Level 64");
  const MsgAttachment& bound = m->attachments.at(0);
  EXPECT_FALSE(bound.embedded);
  EXPECT_EQ(bound.name, "Level 65.msg");
  EXPECT_EQ(bound.mime_type, "application/vnd.ms-outlook");
  // 135 levels remain below: too deep to extract.
  EXPECT_TRUE(bound.data.empty());
  EXPECT_TRUE(bound.stopped_at_limits);
  EXPECT_EQ(m->notes, (std::vector<std::string>{kDeeper, kExtractionLimits}));
}

TEST(MsgBounds, AtTheBoundTheAttachmentKeepsNameAndData) {
  const Blob file = build_msg(nested(65));
  Result<MsgMessage> read = read_msg(file);
  ASSERT_TRUE(read.ok());
  const TreeTotals totals = totals_of(*read);
  EXPECT_EQ(totals.depth, kMaxAttachedMessageDepth);

  const MsgMessage* m = &*read;
  while (!m->attachments.empty() && m->attachments[0].embedded) m = m->attachments[0].embedded.get();
  EXPECT_EQ(m->subject, "Level 64");
  const MsgAttachment& bound = m->attachments.at(0);
  EXPECT_FALSE(bound.embedded);
  EXPECT_EQ(bound.name, "Level 65.msg");
  EXPECT_EQ(m->notes, std::vector<std::string>{kDeeper});
  // The standalone file of the message that was not parsed holds it whole.
  Result<MsgMessage> standalone = read_msg(bound.data);
  ASSERT_TRUE(standalone.ok());
  EXPECT_EQ(standalone->subject, "Level 65");
  EXPECT_EQ(standalone->body, "deepest");
}

// A message whose attached messages' storages hold the root's own children:
// each attached message is the file's message again.
Blob cyclic(unsigned attachments) {
  MsgObject root = MsgObject{}.text(0x0037, "Loop");
  for (unsigned i = 0; i < attachments; ++i) root.attachment(attached(MsgObject{}.text(0x0037, "unused")));
  Blob file = build_msg(root);
  Directory dir(file);
  const std::uint32_t root_children = dir.u32(0, Directory::kChild);
  for (const std::size_t id : dir.named("__substg1.0_3701000D")) dir.set_u32(id, Directory::kChild, root_children);
  return file;
}

TEST(MsgBounds, ACycleEndsAtTheNestingBound) {
  const Blob file = cyclic(1);
  Result<MsgMessage> read = read_on_small_stack(file);
  ASSERT_TRUE(read.ok());
  const TreeTotals totals = totals_of(*read);
  EXPECT_EQ(totals.depth, kMaxAttachedMessageDepth);
  EXPECT_EQ(totals.messages, kMaxAttachedMessageDepth + 1);

  const MsgMessage* m = &*read;
  while (m->attachments.at(0).embedded) {
    EXPECT_EQ(m->subject, "Loop");
    EXPECT_EQ(m->notes, std::vector<std::string>{kExtractionLimits});
    m = m->attachments[0].embedded.get();
  }
  EXPECT_EQ(m->notes, (std::vector<std::string>{kDeeper, kExtractionLimits}));
}

TEST(MsgBounds, ABranchingCycleStopsAtTheWalkBound) {
  // Without a bound on the walk, two attachments per level would make 2^64
  // messages.
  const Blob file = cyclic(2);
  Result<MsgMessage> read = read_on_small_stack(file);
  ASSERT_TRUE(read.ok());
  const TreeTotals totals = totals_of(*read);
  EXPECT_LT(totals.messages, 10000u);
  EXPECT_GT(totals.messages, kMaxAttachedMessageDepth);
  bool stopped = false;
  std::function<void(const MsgMessage&)> find = [&](const MsgMessage& m) {
    for (const std::string& note : m.notes) {
      stopped |= note.find("attached message not rendered: the file's storage tree exceeds the reader's safety "
                           "limits") != std::string::npos;
    }
    for (const MsgAttachment& a : m.attachments) {
      if (a.embedded) find(*a.embedded);
    }
  };
  find(*read);
  EXPECT_TRUE(stopped);
}

// An attached message met once the file's walk bound is spent is neither
// parsed nor extracted: its record says the limits stopped it (it is no
// reference-only attachment), and the extraction note names the walk bound.
TEST(MsgBounds, AnAttachedMessagePastTheWalkBoundIsMarkedAsStopped) {
  const Blob bytes = build_msg(MsgObject{}.attachment(attached(MsgObject{}.text(0x0037, "Inner"))));
  Result<cfb::CfbFile> file = cfb::CfbFile::open(bytes);
  ASSERT_TRUE(file.ok());
  MsgReadState state = MsgReadState::for_file(*file);
  state.walks_left = 0;
  std::vector<std::string> notes;
  const MsgAttachment a = read_attachment(*file, {}, "__attach_version1.0_#00000000", 1252, 1, notes, state);
  EXPECT_FALSE(a.embedded);
  EXPECT_TRUE(a.data.empty());
  EXPECT_TRUE(a.stopped_at_limits);
  EXPECT_EQ(a.name, "Inner.msg");
  EXPECT_EQ(notes, (std::vector<std::string>{
                       "__attach_version1.0_#00000000: attached message not rendered: the file's storage tree "
                       "exceeds the reader's safety limits",
                       "__attach_version1.0_#00000000: embedded message rendered inline but standalone .msg "
                       "extraction failed: the file's storage tree exceeds the reader's walk bound"}));
}

TEST(MsgBounds, StreamsSharedByManyAttachmentsStayWithinTheFileBound) {
  // One attachment of 1 MiB and 300 whose data entries are pointed at its
  // sectors: 301 MiB claimed by a file of a little over 1 MiB.
  constexpr unsigned kSharing = 300;
  MsgObject root = MsgObject{}.text(0x0037, "Shared");
  root.attachment(MsgObject{}.text(0x3707, "big.bin").binary(0x3701, Blob(1 << 20, 0xAB)));
  for (unsigned i = 0; i < kSharing; ++i) root.attachment(MsgObject{}.binary(0x3701, Blob{1}));
  Blob file = build_msg(root);
  ASSERT_EQ(Directory(file).share_sectors("__substg1.0_37010102", 1u << 20), kSharing + 1);

  Result<MsgMessage> read = read_msg(file);
  ASSERT_TRUE(read.ok());
  ASSERT_EQ(read->attachments.size(), kSharing + 1);
  const TreeTotals totals = totals_of(*read);
  const std::uint64_t bound = cfb::ExtractBudget::for_input(file.size()).left();
  EXPECT_LE(totals.bytes, bound);
  EXPECT_GT(totals.bytes, bound - (2u << 20));  // everything that fits is kept
  const auto dropped = std::count_if(read->notes.begin(), read->notes.end(), [](const std::string& note) {
    return note.ends_with(": attachment data exceeds the reader's safety limits for one file; nothing to embed");
  });
  EXPECT_EQ(static_cast<std::size_t>(dropped) + totals.bytes / (1 << 20), kSharing + 1);
  // Each left out is marked as stopped by the limits, not as a reference.
  const auto stopped = std::count_if(read->attachments.begin(), read->attachments.end(),
                                     [](const MsgAttachment& a) { return a.stopped_at_limits; });
  EXPECT_EQ(stopped, dropped);
}

TEST(MsgBounds, TextsSharedByManyRecipientsStayWithinTheFileBound) {
  // 300 recipients whose names all point at the sectors of one of 1 MiB.
  constexpr unsigned kSharing = 300;
  const std::string name(1 << 19, 'n');  // 1 MiB as UTF-16
  MsgObject root = MsgObject{}.text(0x0037, "Many names");
  root.recipient(MsgObject{}.text(0x3001, name));
  for (unsigned i = 0; i < kSharing; ++i) root.recipient(MsgObject{}.text(0x3001, "x"));
  Blob file = build_msg(root);
  ASSERT_EQ(Directory(file).share_sectors("__substg1.0_3001001F", 1u << 20), kSharing + 1);

  Result<MsgMessage> read = read_msg(file);
  ASSERT_TRUE(read.ok());
  ASSERT_EQ(read->recipients.size(), kSharing + 1);  // every storage gives its record
  std::uint64_t held = 0;
  for (const MsgRecipient& r : read->recipients) held += r.name.size();
  const std::uint64_t bound = cfb::ExtractBudget::for_input(file.size()).left();
  EXPECT_LE(held, bound);
  EXPECT_EQ(read->recipients.front().name, name);
  EXPECT_EQ(read->recipients.back().name, "");
  EXPECT_EQ(read->notes,
            std::vector<std::string>{"texts left out: the file exceeds the reader's safety limits"});
}

TEST(MsgBounds, AttachedMessagesSharingOneSubtreeStayWithinTheFileBound) {
  // 200 attached messages whose storages all hold the children of the first
  // one, a message with a 4 MiB HTML body: each would be parsed and
  // extracted again.
  constexpr unsigned kSharing = 200;
  const Blob html = [] {
    Blob b(4 << 20, 'x');
    const std::string head = "<p>";
    std::copy(head.begin(), head.end(), b.begin());
    return b;
  }();
  MsgObject root = MsgObject{}.text(0x0037, "Shared messages");
  root.attachment(attached(MsgObject{}.text(0x0037, "Big").binary(0x1013, html)));
  for (unsigned i = 0; i < kSharing; ++i) root.attachment(attached(MsgObject{}.text(0x0037, "Small")));
  Blob file = build_msg(root);
  Directory dir(file);
  const std::vector<std::size_t> storages = dir.named("__substg1.0_3701000D");
  ASSERT_EQ(storages.size(), kSharing + 1);
  const std::uint32_t first_children = dir.u32(storages[0], Directory::kChild);
  for (const std::size_t id : storages) dir.set_u32(id, Directory::kChild, first_children);

  Result<MsgMessage> read = read_msg(file);
  ASSERT_TRUE(read.ok());
  ASSERT_EQ(read->attachments.size(), kSharing + 1);
  const TreeTotals totals = totals_of(*read);
  // One message's worth may pass the bound before it is counted.
  const std::uint64_t bound = cfb::ExtractBudget::for_input(file.size()).left();
  EXPECT_LE(totals.bytes, bound + (10u << 20));
  EXPECT_GT(totals.messages, 2u);
  // Every storage holds the first one's message. Once the bound is met
  // nothing more is read: the later attachments are records without their
  // properties, named by position.
  EXPECT_EQ(read->attachments.front().name, "Big.msg");
  EXPECT_EQ(read->attachments.back().name, fmt::format("attachment-{}", kSharing + 1));
  EXPECT_TRUE(read->attachments.back().data.empty());
}

TEST(MsgBounds, ACompressedRtfBodyIsCutWhereTheFilesBoundRunsOut) {
  // 4 KiB of back-references decode to about 32 KiB of RTF; the stream, the
  // RTF, its text and the body made from it are all taken from the bound.
  const Blob file = cfb::testing::rtf_references_msg(4096);
  Result<cfb::CfbFile> opened = cfb::CfbFile::open(file);
  ASSERT_TRUE(opened.ok());
  const std::string whole = read_msg(file)->body;
  ASSERT_GT(whole.size(), 30000u);
  const std::string note = "compressed RTF body cut short: the file exceeds the reader's safety limits";
  const struct {
    std::uint64_t bound;
    std::size_t body;  // the body's length: a prefix of the whole body
    bool cut;
  } cases[] = {
      {1 << 20, whole.size(), false},
      {4 * whole.size(), whole.size(), false},
      {2 * whole.size(), whole.size() / 2 - 2100, true},  // the stream (4 KiB), the RTF, then half for its text
      {4000, 0, true},                                   // nothing decoded once the stream is read
  };
  for (const auto& c : cases) {
    MsgReadState state = MsgReadState::for_file(*opened);
    state.bytes = cfb::ExtractBudget(c.bound);
    const MsgMessage message = read_message_storage(*opened, {}, 32, state);
    EXPECT_EQ(message.body_source, "rtf") << c.bound;
    EXPECT_TRUE(whole.starts_with(message.body)) << c.bound;
    EXPECT_NEAR(static_cast<double>(message.body.size()), static_cast<double>(c.body), 64.0) << c.bound;
    EXPECT_EQ(message.notes, c.cut ? std::vector<std::string>{note} : std::vector<std::string>{}) << c.bound;
  }
}

}  // namespace
}  // namespace vestrim::msg
