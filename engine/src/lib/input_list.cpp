#include "lib/input_list.h"

#include <algorithm>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "base/text.h"
#include "base/utf8.h"

namespace vestrim::lib {

bool is_mail_file(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  const std::string name = lossy_utf8(path.filename().native());
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  const std::string ext = ascii_lower(std::string_view(name).substr(dot + 1));
  return ext == "eml" || ext == "msg" || ext == "mbox";
}

Result<std::vector<std::filesystem::path>> list_inputs(std::string_view input) {
  const std::filesystem::path folder{std::string(input)};
  std::vector<std::filesystem::path> paths;
  std::error_code ec;
  // A path with a NUL is no folder, whatever its part before the NUL names;
  // taken as a file, it fails to be read.
  if (holds_nul(input) || !std::filesystem::is_directory(folder, ec)) {
    paths.push_back(folder);
    return paths;
  }
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) {
    return Error{fmt::format("{}: cannot list the input folder: {}", printable_utf8(input), ec.message())};
  }
  // One level only: entries that are folders fail is_mail_file and their
  // contents are never looked at. An entry that the listing cannot read is
  // skipped silently; the iterator cannot step past a failed read, so the
  // listing ends there with the entries read so far.
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::filesystem::path path = folder / it->path().filename();
    if (is_mail_file(path)) paths.push_back(std::move(path));
  }
  // std::filesystem::path compares component by component, each by its bytes
  // (char_traits<char> compares as unsigned char).
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace vestrim::lib
