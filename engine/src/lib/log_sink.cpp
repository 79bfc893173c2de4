#include "lib/log_sink.h"

namespace vestrim::lib {

void StreamLog::write(std::string_view line) {
  // Results deliberately ignored: a failing sink never stops a run.
  (void)std::fwrite(line.data(), 1, line.size(), stream_);
  (void)std::fflush(stream_);
  std::clearerr(stream_);
}

}  // namespace vestrim::lib
