#include "lib/new_file.h"

#include <fcntl.h>
#include <stdio.h>  // renameat2, RENAME_NOREPLACE
#include <sys/random.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <system_error>

#include <fmt/format.h>

#include "base/text.h"
#include "base/utf8.h"
#include "lib/limits.h"

namespace vestrim::lib {
namespace {

namespace fs = std::filesystem;

std::string describe(int err) { return std::generic_category().message(err); }

// Writes all of `data` to `fd`, the ranges in order, with as few system
// calls as the system allows. Returns 0 or the error.
int write_all(int fd, ByteSpans data) {
  // Written up to byte `done` of range `next`; each writev takes up to
  // IOV_MAX of the ranges left and may write fewer bytes than asked.
  std::size_t next = 0;
  std::size_t done = 0;
  for (;;) {
    std::array<::iovec, IOV_MAX> batch;
    int count = 0;
    for (std::size_t i = next; i < data.size() && count < IOV_MAX; ++i) {
      const std::size_t skip = i == next ? done : 0;
      if (data[i].size() == skip) continue;
      batch[static_cast<std::size_t>(count++)] = {const_cast<std::uint8_t*>(data[i].data() + skip),
                                                  data[i].size() - skip};
    }
    if (count == 0) return 0;
    const ::ssize_t n = ::writev(fd, batch.data(), count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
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
}

// The InPlace way for one path: 0, EEXIST when something is there, or the
// error of creating or writing (the file is then removed again).
int create_in_place(const fs::path& path, ByteSpans data) {
  // O_EXCL: fail when anything exists at the path, a dangling symbolic link
  // included, so an existing file is never truncated and no link is followed.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  int err = write_all(fd, data);
  if (::close(fd) != 0 && err == 0) err = errno;
  // The file is ours (we just created it); a truncated file is worse than none.
  if (err != 0) (void)::unlink(path.c_str());
  return err;
}

// What the file system of the folder cannot do, as opposed to what went
// wrong (a full disk, a read-only folder): the first sends the file on to
// the next way, the second stops the write.

// No unnamed files: kernels before O_TMPFILE take it for O_DIRECTORY and say
// EISDIR; file systems without it say EOPNOTSUPP, some EINVAL.
bool cannot_make_unnamed(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL; }

// No hard links: FAT and exFAT say EPERM, others EOPNOTSUPP or EMLINK.
bool cannot_link(int err) { return err == EPERM || err == EOPNOTSUPP || err == EMLINK || err == ENOSYS; }

// An unnamed file is linked through its entry in /proc: without /proc
// mounted that entry is missing (ENOENT). A folder removed meanwhile gives
// ENOENT as well; the next way then reports it.
bool cannot_link_unnamed(int err) { return err == ENOENT || cannot_link(err); }

// renameat2 flags the file system (EINVAL) or the kernel (ENOSYS) does not know.
bool cannot_rename_without_replacing(int err) { return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP; }

bool never(int) { return false; }

// How one way ended: with the file under a final name, with a folder that
// cannot take this way (the next way goes on from `path`), or with an error
// concerning `path`.
struct Attempt {
  enum class Kind : std::uint8_t { Named, Cannot, Failed };
  Kind kind = Kind::Failed;
  std::uint64_t n = 0;
  fs::path path;
  int err = 0;
};

Attempt failed(std::uint64_t n, const NameFor& name_for, int err) {
  return {Attempt::Kind::Failed, n, name_for(n), err};
}

// Tries `give_name` (0 or the error) on each final name from `first` on
// until one is free.
template <class GiveName>
Attempt name_first_free(std::uint64_t first, const NameFor& name_for, GiveName give_name, bool (*cannot)(int)) {
  // Every turn of this loop steps past one existing directory entry, so it
  // ends within the number of entries in the folder.
  for (std::uint64_t n = first;; ++n) {
    fs::path path = name_for(n);
    const int err = give_name(path);
    if (err == EEXIST) continue;
    const Attempt::Kind kind = err == 0 ? Attempt::Kind::Named
                               : cannot(err) ? Attempt::Kind::Cannot
                                             : Attempt::Kind::Failed;
    return {kind, n, std::move(path), err};
  }
}

Attempt unnamed_then_link(const fs::path& folder, ByteSpans data, std::uint64_t first, const NameFor& name_for) {
  // Mode 0666 less the umask, as for a file created under its name.
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int err = errno;
    if (cannot_make_unnamed(err)) return {Attempt::Kind::Cannot, first, {}, err};
    return failed(first, name_for, err);
  }
  const int err = write_all(fd, data);
  if (err != 0) {
    (void)::close(fd);  // the unnamed file goes with its last descriptor
    return failed(first, name_for, err);
  }
  // linkat(fd, "", ..., AT_EMPTY_PATH) needs CAP_DAC_READ_SEARCH; the
  // descriptor's entry in /proc, followed, names the file to anyone (open(2),
  // O_TMPFILE). Without O_EXCL at the open the file may be linked.
  const std::string self = fmt::format("/proc/self/fd/{}", fd);
  Attempt attempt = name_first_free(
      first, name_for,
      [&](const fs::path& path) {
        return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
      },
      cannot_link_unnamed);
  if (::close(fd) != 0 && attempt.kind == Attempt::Kind::Named) {
    // A late write error (network file systems report them here): the
    // name we just gave holds our file, and not all of it.
    attempt.err = errno;
    attempt.kind = Attempt::Kind::Failed;
    (void)::unlink(attempt.path.c_str());
  }
  return attempt;
}

// A name for the hidden file that is unlikely to be taken; O_EXCL makes
// sure, and a taken one is followed by another.
std::string hidden_name() {
  static std::atomic<std::uint64_t> counter{0};
  std::uint64_t value = 0;
  if (::getrandom(&value, sizeof value, GRND_NONBLOCK) != static_cast<::ssize_t>(sizeof value)) {
    value = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
            (static_cast<std::uint64_t>(::getpid()) << 40) ^ counter.fetch_add(1);
  }
  return fmt::format(".vestrim-{:016x}.part", value);
}

// Creates a new file under a hidden name in `folder`. Returns its
// descriptor, or -1 with errno set.
int create_hidden(const fs::path& folder, fs::path& hidden) {
  for (int i = 0; i < kMaxHiddenNameTries; ++i) {
    hidden = folder / hidden_name();
    const int fd = ::open(hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// The two ways through a hidden name. `way` moves on from HiddenThenLink to
// HiddenThenRename when the folder has no links; the file written once
// serves both.
Attempt hidden_then_name(const fs::path& folder, ByteSpans data, std::uint64_t first, const NameFor& name_for,
                         WriteWay& way) {
  fs::path hidden;
  const int fd = create_hidden(folder, hidden);
  if (fd < 0) return failed(first, name_for, errno);
  int err = write_all(fd, data);
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) {
    (void)::unlink(hidden.c_str());
    return failed(first, name_for, err);
  }
  Attempt attempt{Attempt::Kind::Cannot, first, {}, 0};
  if (way == WriteWay::HiddenThenLink) {
    // Never rename(2) here: it would replace a file that exists at the name.
    attempt = name_first_free(
        first, name_for, [&](const fs::path& path) { return ::link(hidden.c_str(), path.c_str()) == 0 ? 0 : errno; },
        cannot_link);
    if (attempt.kind == Attempt::Kind::Cannot) way = WriteWay::HiddenThenRename;
  }
  if (way == WriteWay::HiddenThenRename) {
    attempt = name_first_free(
        attempt.n, name_for,
        [&](const fs::path& path) {
          return ::renameat2(AT_FDCWD, hidden.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
        },
        cannot_rename_without_replacing);
    if (attempt.kind == Attempt::Kind::Named) return attempt;  // the hidden name went with the rename
  }
  // Linked, failed or not possible here: the hidden name goes in every case.
  (void)::unlink(hidden.c_str());
  return attempt;
}

}  // namespace

Result<NewFile> write_new_file(const fs::path& dir, ByteSpans data, std::uint64_t first, const NameFor& name_for,
                               WriteWay& way, std::string_view what) {
  const fs::path folder = dir.empty() ? fs::path(".") : dir;
  const auto error = [what](const Attempt& attempt) {
    return Error{fmt::format("{}: {}: {}", printable_utf8(attempt.path.native()), what, describe(attempt.err))};
  };
  // The system would take a path only up to a NUL, which names another file;
  // the names differ from each other only in their numbers.
  if (holds_nul(folder.native()) || holds_nul(name_for(first).native())) {
    return error(failed(first, name_for, EINVAL));
  }
  for (;;) {
    Attempt attempt;
    switch (way) {
      case WriteWay::UnnamedThenLink:
        attempt = unnamed_then_link(folder, data, first, name_for);
        break;
      case WriteWay::HiddenThenLink:
      case WriteWay::HiddenThenRename:
        attempt = hidden_then_name(folder, data, first, name_for, way);
        break;
      case WriteWay::InPlace:
        attempt = name_first_free(
            first, name_for, [&](const fs::path& path) { return create_in_place(path, data); }, never);
        break;
    }
    switch (attempt.kind) {
      case Attempt::Kind::Named:
        return NewFile{std::move(attempt.path), attempt.n};
      case Attempt::Kind::Failed:
        return error(attempt);
      case Attempt::Kind::Cannot:
        // The names before attempt.n were found taken; the next way starts there.
        first = attempt.n;
        way = way == WriteWay::UnnamedThenLink ? WriteWay::HiddenThenLink : WriteWay::InPlace;
        break;
    }
  }
}

}  // namespace vestrim::lib
