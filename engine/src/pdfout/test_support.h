#pragma once

// Helpers for the pdfout tests: run the PDF tools that judge our output.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "pdfout/pdf_document.h"

namespace vestrim::pdfout::testing {

// The whole body of object `n` as the file will hold it: its text, then the
// bytes written from where they lie.
inline std::string object_body(const PdfDocument& doc, std::uint64_t n) {
  std::string body = doc.objects.at(n - 1);
  for (const ObjectTail& tail : doc.tails) {
    if (tail.object != n) continue;
    body.append(reinterpret_cast<const char*>(tail.data.data()), tail.data.size());
    body.append(tail.suffix);
  }
  return body;
}

struct ToolResult {
  int status = -1;
  std::string output;  // stdout and stderr together
};

inline ToolResult run_tool(const std::string& command) {
  ToolResult result;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  result.status = ::pclose(pipe);
  return result;
}

inline bool have_tool(const std::string& name) {
  return run_tool("command -v " + name).status == 0;
}

inline std::filesystem::path scratch_dir() {
  return std::filesystem::temp_directory_path() / ("vestrim-pdfout-test-" + std::to_string(::getpid()));
}

// A file in this process's scratch folder.
inline std::filesystem::path scratch_file(std::string_view name) {
  std::filesystem::create_directories(scratch_dir());
  return scratch_dir() / name;
}

inline void remove_scratch() {
  std::error_code ignored;
  std::filesystem::remove_all(scratch_dir(), ignored);
}

inline std::filesystem::path write_scratch(std::string_view name, const std::vector<std::uint8_t>& bytes) {
  const auto path = scratch_file(name);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// The right edge of the rightmost word pdftotext finds in the PDF at
// `path`, in points from the page's left edge; pdftotext measures the
// standard fonts with its own built-in metrics. Negative when it finds no
// word or cannot read the file.
inline double rightmost_word_edge(const std::filesystem::path& path) {
  const ToolResult boxes = run_tool("pdftotext -bbox " + path.string() + " -");
  double edge = -1;
  const std::string_view key = "xMax=\"";
  for (std::size_t at = boxes.output.find(key); at != std::string::npos; at = boxes.output.find(key, at + 1)) {
    edge = std::max(edge, std::strtod(boxes.output.c_str() + at + key.size(), nullptr));
  }
  return boxes.status == 0 ? edge : -1;
}

inline std::string as_text(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace vestrim::pdfout::testing
