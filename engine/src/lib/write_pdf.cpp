#include "lib/write_pdf.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <system_error>

#include <fmt/format.h>

#include "base/utf8.h"
#include "lib/output_name.h"

namespace vestrim::lib {
namespace {

std::string describe(int err) { return std::generic_category().message(err); }

}  // namespace

CreateOutcome create_new_file(const std::filesystem::path& path, ByteSpans data, std::string& error) {
  // O_EXCL: fail when anything exists at the path, a dangling symbolic link
  // included, so an existing file is never truncated and no link is followed.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return CreateOutcome::Exists;
    error = describe(errno);
    return CreateOutcome::Failed;
  }
  // Written up to byte `done` of range `next`; each writev takes up to
  // IOV_MAX of the ranges left and may write fewer bytes than asked.
  std::size_t next = 0;
  std::size_t done = 0;
  int err = 0;
  while (err == 0) {
    std::array<::iovec, IOV_MAX> batch;
    int count = 0;
    for (std::size_t i = next; i < data.size() && count < IOV_MAX; ++i) {
      const std::size_t skip = i == next ? done : 0;
      if (data[i].size() == skip) continue;
      batch[static_cast<std::size_t>(count++)] = {const_cast<std::uint8_t*>(data[i].data() + skip),
                                                  data[i].size() - skip};
    }
    if (count == 0) break;
    const ::ssize_t n = ::writev(fd, batch.data(), count);
    if (n < 0) {
      if (errno != EINTR) err = errno;
      continue;
    }
    if (n == 0) {
      err = EIO;
      continue;
    }
    for (auto left = static_cast<std::size_t>(n); left > 0;) {
      const std::size_t rest = data[next].size() - done;
      if (left < rest) {
        done += left;
        break;
      }
      left -= rest;
      ++next;
      done = 0;
    }
  }
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) {
    // The file is ours (we just created it); a truncated PDF is worse than none.
    (void)::unlink(path.c_str());
    error = describe(err);
    return CreateOutcome::Failed;
  }
  return CreateOutcome::Written;
}

CreateOutcome create_new_file(const std::filesystem::path& path, std::span<const std::uint8_t> data,
                              std::string& error) {
  return create_new_file(path, ByteSpans(&data, 1), error);
}

Result<std::string> write_pdf(PdfWriter& writer, std::string_view from, std::string_view subject,
                              std::string_view date, std::span<const std::uint8_t> pdf) {
  return write_pdf(writer, from, subject, date, ByteSpans(&pdf, 1));
}

Result<std::string> write_pdf(PdfWriter& writer, std::string_view from, std::string_view subject,
                              std::string_view date, ByteSpans pdf) {
  const std::string base = pdf_base_name(from, subject, date);
  // Number 1 stands for the plain name, "base.pdf"; then "base (2).pdf" on.
  std::uint64_t n = 1;
  if (const auto it = writer.taken.find(base); it != writer.taken.end()) n = it->second;
  // Every turn of this loop steps past one existing directory entry, so it
  // ends within the number of entries in the folder.
  for (;; ++n) {
    const std::filesystem::path path = n == 1 ? writer.out_dir / (base + ".pdf")
                                              : writer.out_dir / fmt::format("{} ({}).pdf", base, n);
    std::string error;
    switch (create_new_file(path, pdf, error)) {
      case CreateOutcome::Written:
        ++writer.written;
        writer.taken[base] = n + 1;
        return lossy_utf8(path.filename().native());
      case CreateOutcome::Failed:
        return Error{fmt::format("{}: cannot write the PDF: {}", printable_utf8(path.native()), error)};
      case CreateOutcome::Exists:
        break;
    }
  }
}

}  // namespace vestrim::lib
