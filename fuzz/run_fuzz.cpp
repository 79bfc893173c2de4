// The engine end to end on one mail file: the input is written to a
// temporary file and converted with `run`, which picks the reader by the
// bytes (an Outlook compound file) or by the name and the first line (a
// mailbox). The first byte chooses the name, so every reader and the whole
// PDF writer are reached. Written PDFs are removed after each input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "lib/engine.h"

namespace {

namespace fs = std::filesystem;

class NullLog final : public vestrim::lib::LogSink {
 public:
  void write(std::string_view) override {}
};

const fs::path& scratch() {
  static const fs::path dir = [] {
    std::string pattern = (fs::temp_directory_path() / "vestrim-run-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    return fs::path(pattern);
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr const char* kNames[] = {"mail.eml", "mail.mbox", "mail.msg"};
  const fs::path input = scratch() / kNames[size == 0 ? 0 : data[0] % 3];
  {
    std::ofstream out(input, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const fs::path out_dir = scratch() / "out";
  NullLog log;
  (void)vestrim::lib::run(input.string(), out_dir.string(), log);
  std::error_code ignored;
  fs::remove_all(out_dir, ignored);
  fs::remove(input, ignored);
  return 0;
}
