#pragma once

// The conversion engine's entry points. The window's commands and the
// command-line rescue run call these and nothing else of the engine.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "lib/log_sink.h"

namespace vestrim::lib {

// The counts of one call that wrote at least one PDF.
struct RunReport {
  std::uint64_t input_files = 0;   // files taken as input
  std::uint64_t read = 0;          // files read and recognised whose messages were all written
  std::uint64_t failed = 0;        // files that could not be read or were rejected
  std::uint64_t messages = 0;      // messages converted (one per .eml, per mailbox message, per .msg)
  std::uint64_t pdfs_written = 0;  // PDF files written
  std::uint64_t pdf_bytes = 0;     // their total size in bytes

  friend bool operator==(const RunReport&, const RunReport&) = default;
};

// Why a call returned no report. `message` is one sentence for the user,
// UTF-8, without a line break at its end; it is never written to the log.
// A path in it is shown as the progress lines show one (printable_utf8).
struct RunError {
  enum class Kind : std::uint8_t {
    // The call stopped where it was: files written so far stay, no SUMMARY line.
    Aborted,
    // The call went through its input and wrote its SUMMARY line, but no PDF.
    NothingWritten,
  };
  Kind kind = Kind::Aborted;
  std::string message;

  static RunError aborted(std::string text) { return {Kind::Aborted, std::move(text)}; }
  static RunError nothing_written(std::string text) { return {Kind::NothingWritten, std::move(text)}; }
};

using RunOutcome = std::variant<RunReport, RunError>;

// Converts one mail file, or every .eml, .msg and .mbox file directly inside
// one folder, into PDF files in `out_dir` (created with its parents when
// missing). One progress line per file or message goes to `log`, then a
// SUMMARY line. `input` and `out_dir` are paths as the caller received them.
[[nodiscard]] RunOutcome run(std::string_view input, std::string_view out_dir, LogSink& log);

// Puts every message of `files`, in the given order, into one PDF written to
// `out_file`, or beside it as "name (2).pdf", "name (3).pdf" ... when
// something exists there already; nothing is overwritten. The folder of
// `out_file` must exist. One progress line per message goes to `log`, then a
// COMBINED and a SUMMARY line. Never returns NothingWritten: a call that
// writes nothing is Aborted, with nothing logged when it is refused before
// reading, and without COMBINED and SUMMARY lines otherwise.
[[nodiscard]] RunOutcome combine(std::span<const std::string> files, std::string_view out_file, LogSink& log);

}  // namespace vestrim::lib
