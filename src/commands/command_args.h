#pragma once

// Reading a command's JSON arguments. A missing key or a value of the wrong
// JSON type is refused with the bridge's own error text, which names the
// command and the key.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace vestrim::app {

class CommandArgs {
 public:
  // Parses the arguments text, which must hold one JSON object.
  [[nodiscard]] static Result<CommandArgs> parse(std::string_view command, std::string_view args_json);

  // The value of `key` as a list of text, or the error naming command and key.
  [[nodiscard]] Result<std::vector<std::string>> text_list(std::string_view key) const;
  // The value of `key` as text, or the error naming command and key.
  [[nodiscard]] Result<std::string> text(std::string_view key) const;

 private:
  CommandArgs(std::string_view command, nlohmann::json object) : command_(command), object_(std::move(object)) {}
  [[nodiscard]] Result<const nlohmann::json*> find(std::string_view key) const;
  [[nodiscard]] Error wrong_type(std::string_view key, std::string_view expected, std::string_view found) const;

  std::string command_;
  nlohmann::json object_;
};

// The arguments of both page commands: `files`, a list of text, read first,
// then the output path under `target_key` ("outDir", "outFile").
struct FilesAndTarget {
  std::vector<std::string> files;
  std::string target;
};
[[nodiscard]] Result<FilesAndTarget> read_files_and_target(std::string_view command, std::string_view args_json,
                                                           std::string_view target_key);

}  // namespace vestrim::app
