#include "lib/read_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

#include "base/text.h"

namespace vestrim::lib {
namespace {

Error system_error(int err) { return Error{std::generic_category().message(err)}; }

// A large buffer is asked to be backed by huge pages where the system offers
// them (Linux transparent huge pages): reading a mailbox of hundreds of MiB
// then faults in a few hundred pages instead of tens of thousands, and every
// later pass over it misses the TLB far less. Only a hint; nothing depends
// on it being taken.
constexpr std::size_t kHugePageSize = std::size_t{2} << 20;

void advise_huge_pages(FileBytes& data) {
#ifdef MADV_HUGEPAGE
  if (data.size() < 2 * kHugePageSize) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(data.data());
  const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const std::uintptr_t first = (begin + page - 1) / page * page;
  (void)::madvise(reinterpret_cast<void*>(first), begin + data.size() - first, MADV_HUGEPAGE);
#else
  (void)data;
#endif
}

// Closes the descriptor on every path out of read_whole_file.
struct FdGuard {
  int fd;
  ~FdGuard() { (void)::close(fd); }
};

}  // namespace

Result<FileBytes> read_whole_file(const std::filesystem::path& path) {
  if (holds_nul(path.native())) return system_error(EINVAL);
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return system_error(errno);
  FdGuard guard{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) return system_error(errno);
  if (S_ISDIR(info.st_mode)) return system_error(EISDIR);
  if (!S_ISREG(info.st_mode)) return Error{"not a regular file"};

  // The size is where reading starts, into a buffer of exactly that size. The
  // file may still grow or shrink while we read it, and only what read()
  // returns is kept: once the buffer is full, a read into a small probe
  // tells whether more follows, so a file that keeps its size is never
  // copied into a larger buffer.
  FileBytes data(static_cast<std::size_t>(info.st_size));
  advise_huge_pages(data);
  std::size_t used = 0;
  std::uint8_t probe[1 << 16];
  for (;;) {
    const bool full = used == data.size();
    const ::ssize_t n = full ? ::read(fd, probe, sizeof probe)
                             : ::read(fd, data.data() + used, data.size() - used);
    if (n < 0) {
      const int err = errno;
      if (err == EINTR) continue;
      return system_error(err);
    }
    if (n == 0) break;
    if (full) data.insert(data.end(), probe, probe + n);
    used += static_cast<std::size_t>(n);
  }
  data.resize(used);
  return data;
}

}  // namespace vestrim::lib
