#pragma once

// Helpers for the pdfout tests: run the PDF tools that judge our output.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace vestrim::pdfout::testing {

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

inline std::string as_text(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace vestrim::pdfout::testing
