#include "msg/msg_reader.h"

// read_attachment: one attachment storage ([MS-OXMSG] 2.2.2) of a message.

#include <memory>
#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "cfb/directory.h"
#include "cfb/format.h"
#include "msg/limits.h"
#include "msg/media_type.h"
#include "msg/property_ids.h"
#include "msg/property_lookup.h"
#include "msg/property_stream.h"
#include "msg/read_state.h"
#include "msg/string_property.h"

namespace vestrim::msg {
namespace {

using cfb::CfbChild;
using cfb::CfbPath;

// [MS-OXPROPS] PidTagAttachMethod: afEmbeddedMessage.
constexpr std::int32_t kAttachEmbeddedMessage = 5;
constexpr std::int32_t kAttachByValue = 1;

constexpr std::string_view kEmbeddedMessageStorage = "__substg1.0_3701000D";
constexpr std::string_view kOutlookMediaType = "application/vnd.ms-outlook";

void note_missing_message(const std::string& storage_name, std::vector<std::string>& notes) {
  notes.push_back(fmt::format("{}: attach method 5 (embedded message) but no {} storage", storage_name,
                              kEmbeddedMessageStorage));
}

void note_data_left_out(const std::string& storage_name, MsgAttachment& attachment,
                        std::vector<std::string>& notes) {
  attachment.stopped_at_limits = true;
  notes.push_back(
      fmt::format("{}: attachment data exceeds the reader's safety limits for one file; nothing to embed", storage_name));
}

// The compound-file module's own text for an extraction past its limits.
constexpr std::string_view kExtractionLimits = "CFB storage tree exceeds extraction safety limits";
// Why an extraction is not tried once the file's walk bound is met.
constexpr std::string_view kWalkBound = "the file's storage tree exceeds the reader's walk bound";

// The number of directory entries below entry `storage`, counted until it
// passes `cap`; storages deeper than the extraction depth are not entered.
// Iterative, so the stack stays flat however deep the directory leads.
std::uint64_t entries_below(const cfb::CfbFile& file, std::size_t storage, std::uint64_t cap) {
  struct Level {
    std::vector<std::uint32_t> ids;
    std::size_t next = 0;
  };
  std::vector<Level> stack;
  stack.push_back({cfb::child_indices(file.entries, storage)});
  std::uint64_t count = 0;
  while (!stack.empty() && count <= cap) {
    Level& level = stack.back();
    if (level.next == level.ids.size()) {
      stack.pop_back();
      continue;
    }
    const std::uint32_t id = level.ids[level.next++];
    ++count;
    if (file.entries[id].entry_type == cfb::kTypeStorage && stack.size() <= kMaxAttachedMessageDepth) {
      stack.push_back({cfb::child_indices(file.entries, id)});
    }
  }
  return count;
}

// The subject of the message stored at `path`, read on its own.
std::string subject_only(const cfb::CfbFile& file, const CfbPath& path, std::vector<std::string>& notes,
                         MsgReadState& state) {
  const std::vector<CfbChild> children = file.list_storage(path).value_or(std::vector<CfbChild>{});
  const MsgCodePages pages = choose_code_pages(read_bounded_fixed_properties(file, path, kEmbeddedHeaderSize, state));
  std::vector<std::string> scratch;
  return read_bounded_string(file, path, children, prop::kSubject, pages.message, scratch, notes, state);
}

// The standalone .msg file of the attached message at `path`, or a note.
void extract_attached_message(const cfb::CfbFile& file, const CfbPath& path, const std::string& storage_name,
                              MsgAttachment& attachment, std::vector<std::string>& notes, MsgReadState& state) {
  const auto failed = [&](std::string_view reason) {
    notes.push_back(fmt::format("{}: embedded message rendered inline but standalone .msg extraction failed: {}",
                                storage_name, reason));
  };
  // Each extraction walks the storage's subtree. In a tree the walks of all
  // attached messages add up to the directory's size times the nesting
  // depth; a forged directory that shares one subtree among many parents,
  // or leads round a cycle, is stopped by the file's walk bound. A subtree
  // that seems larger than the whole directory is not a tree, and the
  // extraction would refuse it on its own limits. What the extractions copy
  // and keep is taken from the file's byte budget.
  const std::optional<std::size_t> storage = file.find_entry(path, cfb::kTypeStorage);
  const std::uint64_t below = storage ? entries_below(file, *storage, file.entries.size()) : 0;
  const bool walked = state.take_walks(below);
  if (below > file.entries.size()) return failed(kExtractionLimits);
  if (!walked) return failed(kWalkBound);
  Result<std::vector<std::uint8_t>> extracted = file.extract_storage(path, state.bytes);
  if (!extracted) return failed(extracted.error());
  attachment.data = std::move(extracted).value();
}

// The subject of an attached message that is not parsed, with the note on
// why: it lies past the nesting bound, or past the file's bounds.
std::string unparsed_subject(const cfb::CfbFile& file, const CfbPath& path, const std::string& storage_name,
                             std::vector<std::string>& notes, MsgReadState& state) {
  if (state.depth >= kMaxAttachedMessageDepth) {
    notes.push_back(fmt::format("{}: attached message nested deeper than {} levels; not rendered", storage_name,
                                kMaxAttachedMessageDepth));
  } else {
    notes.push_back(fmt::format(
        "{}: attached message not rendered: the file's storage tree exceeds the reader's safety limits", storage_name));
  }
  return subject_only(file, path, notes, state);
}

// Names an attached message without a name of its own after its subject,
// gives it the Outlook media type when it has none, and extracts it.
void finish_attached_message(const cfb::CfbFile& file, const CfbPath& path, const std::string& storage_name,
                             std::string_view subject, MsgAttachment& attachment, std::vector<std::string>& notes,
                             MsgReadState& state) {
  if (attachment.name.empty()) {
    attachment.name = fmt::format("{}.msg", subject.empty() ? std::string_view("embedded message") : subject);
  }
  if (attachment.mime_type.empty()) attachment.mime_type = kOutlookMediaType;
  extract_attached_message(file, path, storage_name, attachment, notes, state);
}

// Attach method 5: the message in the "__substg1.0_3701000D" storage, parsed
// unless it lies past the nesting bound or the file's bounds, and extracted
// as a file. Keeps little on its frame: it is on the path of every level.
void read_attached_message(const cfb::CfbFile& file, const CfbPath& attachment_path, const std::string& storage_name,
                           MsgAttachment& attachment, std::vector<std::string>& notes, MsgReadState& state) {
  CfbPath path = attachment_path;
  path.emplace_back(kEmbeddedMessageStorage);
  if (!file.list_storage(path)) return note_missing_message(storage_name, notes);
  if (state.depth >= kMaxAttachedMessageDepth || state.exhausted()) {
    attachment.stopped_at_limits = true;
    const std::string subject = unparsed_subject(file, path, storage_name, notes, state);
    return finish_attached_message(file, path, storage_name, subject, attachment, notes, state);
  }
  attachment.embedded = std::make_unique<MsgMessage>();
  ++state.depth;
  read_message_storage(file, path, kEmbeddedHeaderSize, state, *attachment.embedded);
  --state.depth;
  finish_attached_message(file, path, storage_name, attachment.embedded->subject, attachment, notes, state);
}

// The data of an attachment of any other method, and its media type by
// extension when it has none.
void read_attachment_data(const cfb::CfbFile& file, const CfbPath& path, const std::vector<CfbChild>& children,
                          const std::string& storage_name, std::int32_t method, std::uint32_t code_page,
                          MsgAttachment& attachment, std::vector<std::string>& notes, MsgReadState& state) {
  std::optional<std::vector<std::uint8_t>> data;
  if (state.bytes.left() == 0) {
    note_data_left_out(storage_name, attachment, notes);  // nothing more is read
  } else if (data = read_property_stream(file, path, prop::kAttachData, kTypeBinary); !data) {
    notes.push_back(fmt::format("{}: attach method {}, no data stream (__substg1.0_37010102) — a reference-only "
                                "attachment; nothing to embed",
                                storage_name, method));
  } else if (!state.take_bytes(data->size())) {
    state.charge(data->size());
    note_data_left_out(storage_name, attachment, notes);
  } else {
    attachment.data = std::move(*data);
  }
  if (attachment.mime_type.empty()) {
    const std::string extension =
        read_bounded_string(file, path, children, prop::kAttachExtension, code_page, notes, notes, state);
    attachment.mime_type = media_type_for_extension(attachment_extension(extension, attachment.name));
  }
}

// The attachment's name, media type, content id and hidden flag; gives its
// attach method (1 when the property is absent).
std::int32_t read_attachment_properties(const cfb::CfbFile& file, const CfbPath& path,
                                        const std::vector<CfbChild>& children, std::uint32_t code_page,
                                        MsgAttachment& attachment, std::vector<std::string>& notes,
                                        MsgReadState& state) {
  const std::vector<FixedProperty> fixed = read_bounded_fixed_properties(file, path, kRecipientOrAttachmentHeaderSize, state);
  const auto text = [&](std::uint16_t id) {
    return read_bounded_string(file, path, children, id, code_page, notes, notes, state);
  };
  std::string long_name = text(prop::kAttachLongFilename);
  std::string short_name = text(prop::kAttachFilename);
  std::string display_name = text(prop::kDisplayName);
  attachment.mime_type = text(prop::kAttachMimeTag);
  std::string content_id = text(prop::kAttachContentId);
  attachment.name = first_non_blank({&long_name, &short_name, &display_name});
  if (!content_id.empty()) attachment.content_id = std::move(content_id);
  attachment.hidden = find_flag(fixed, prop::kAttachmentHidden).value_or(false);
  return find_int(fixed, prop::kAttachMethod).value_or(kAttachByValue);
}

}  // namespace

std::string unnamed_attachment_name(std::size_t position) { return fmt::format("attachment-{}", position); }

MsgAttachment read_attachment(const cfb::CfbFile& file, const CfbPath& message_path, const std::string& storage_name,
                              std::uint32_t code_page, std::size_t position, std::vector<std::string>& notes) {
  MsgReadState state = MsgReadState::for_file(file);
  return read_attachment(file, message_path, storage_name, code_page, position, notes, state);
}

MsgAttachment read_attachment(const cfb::CfbFile& file, const CfbPath& message_path, const std::string& storage_name,
                              std::uint32_t code_page, std::size_t position, std::vector<std::string>& notes,
                              MsgReadState& state) {
  MsgAttachment attachment;
  CfbPath path = message_path;
  path.push_back(storage_name);
  const std::vector<CfbChild> children = file.list_storage(path).value_or(std::vector<CfbChild>{});
  (void)state.take_walks(children.size() + 1);
  state.charge(kRecordCost);
  const std::int32_t method =
      read_attachment_properties(file, path, children, code_page, attachment, notes, state);
  if (method == kAttachEmbeddedMessage) {
    read_attached_message(file, path, storage_name, attachment, notes, state);
  } else {
    read_attachment_data(file, path, children, storage_name, method, code_page, attachment, notes, state);
  }
  if (attachment.name.empty()) attachment.name = unnamed_attachment_name(position);
  return attachment;
}

}  // namespace vestrim::msg
