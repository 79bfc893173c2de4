#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace vestrim::lib {

// Where the engine's progress lines go: the caller owns the sink and lends it
// to one call. The engine hands over one whole line per write (UTF-8, ending
// in "\n") and never reads back. A sink swallows its own write errors: a full
// disk or a closed pipe must not change what a conversion does.
class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void write(std::string_view line) = 0;
};

// Collects the lines in memory (the window's commands show them on the page).
class MemoryLog final : public LogSink {
 public:
  void write(std::string_view line) override { text_.append(line); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Writes each line to a stdio stream and flushes it at once, so a long run
// shows its progress as it goes. Errors are ignored.
class StreamLog final : public LogSink {
 public:
  explicit StreamLog(std::FILE* stream) : stream_(stream) {}
  void write(std::string_view line) override;

 private:
  std::FILE* stream_;
};

}  // namespace vestrim::lib
