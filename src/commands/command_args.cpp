/*
 * Parses a command's JSON argument text into a CommandArgs and reads typed values from it; each
 * failure becomes an Error whose text names the command and, where there is one, the key.
 * read_files_and_target parses, reads "files" and then the target key, and returns the first error
 * it meets, so a call missing both keys reports files.
 */
#include "commands/command_args.h"

#include <fmt/format.h>

namespace vestrim::app {
namespace {

constexpr std::string_view kTextList = "a list of text";

}  // namespace

Result<CommandArgs> CommandArgs::parse(std::string_view command, std::string_view args_json) {
  // No exceptions: text that is not JSON (ill-formed UTF-8 included) parses
  // to a discarded value.
  nlohmann::json value = nlohmann::json::parse(args_json, nullptr, /*allow_exceptions=*/false);
  if (!value.is_object()) {
    return Error{fmt::format("invalid arguments for command {}: expected a JSON object", command)};
  }
  return CommandArgs(command, std::move(value));
}

Result<const nlohmann::json*> CommandArgs::find(std::string_view key) const {
  // The object's find needs a std::string key, hence the copy of the view.
  const auto it = object_.find(std::string(key));
  if (it == object_.end()) {
    return Error{fmt::format("invalid arguments for command {}: missing required key {}", command_, key)};
  }
  return &*it;
}

Error CommandArgs::wrong_type(std::string_view key, std::string_view expected, std::string_view found) const {
  return Error{fmt::format("invalid arguments for command {}: key {} must be {}, not {}", command_, key, expected,
                           found)};
}

Result<std::vector<std::string>> CommandArgs::text_list(std::string_view key) const {
  auto found = find(key);
  if (!found) return std::move(found).take_error();
  const nlohmann::json& value = **found;
  // type_name gives the JSON kind, so an object here reads "key files must be a list of text, not
  // object".
  if (!value.is_array()) return wrong_type(key, kTextList, value.type_name());
  std::vector<std::string> items;
  items.reserve(value.size());
  for (const auto& item : value) {
    // A wrong element fails the whole list, for example "a list holding number"; items read so far
    // are dropped.
    if (!item.is_string()) return wrong_type(key, kTextList, fmt::format("a list holding {}", item.type_name()));
    items.push_back(item.get<std::string>());
  }
  return items;
}

Result<std::string> CommandArgs::text(std::string_view key) const {
  auto found = find(key);
  if (!found) return std::move(found).take_error();
  const nlohmann::json& value = **found;
  // A number here reads "key outFile must be text, not number".
  if (!value.is_string()) return wrong_type(key, "text", value.type_name());
  return value.get<std::string>();
}

Result<FilesAndTarget> read_files_and_target(std::string_view command, std::string_view args_json,
                                             std::string_view target_key) {
  auto args = CommandArgs::parse(command, args_json);
  if (!args) return std::move(args).take_error();
  auto files = args->text_list("files");
  if (!files) return std::move(files).take_error();
  auto target = args->text(target_key);
  if (!target) return std::move(target).take_error();
  return FilesAndTarget{std::move(*files), std::move(*target)};
}

}  // namespace vestrim::app
