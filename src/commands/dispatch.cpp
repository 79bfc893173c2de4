/*
 * Maps a command name to its starter by exact, case-sensitive comparison. A matched starter takes
 * the invocation's arguments and reply; any other name returns false and never calls the reply.
 */
#include "commands/dispatch.h"

#include <string_view>
#include <utility>

#include "commands/combine.h"
#include "commands/convert.h"

namespace vestrim::app {

bool dispatch_command(CommandInvocation invocation) {
  const std::string_view name = invocation.command;
  if (name == kConvertCommand) {
    start_convert(std::move(invocation.args_json), std::move(invocation.reply));
    return true;
  }
  if (name == kCombineCommand) {
    start_combine(std::move(invocation.args_json), std::move(invocation.reply));
    return true;
  }
  return false;
}

}  // namespace vestrim::app
