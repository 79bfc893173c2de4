#pragma once

// For end-to-end tests: runs a program with arguments, without a shell, and
// collects its exit code, standard output and standard error.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lib/test_temp_dir.h"

namespace vestrim::testing {

struct ProgramResult {
  int exit_code = -1;  // -1 when the program did not exit normally
  int signal = 0;      // the signal that ended it, if one did
  std::string out;
  std::string err;
};

// Where the program's standard output goes.
enum class StdoutTo {
  Capture,     // a file, read back into ProgramResult::out
  FullDevice,  // /dev/full: every write fails with ENOSPC
  ClosedPipe,  // a pipe whose reader is gone: writes raise SIGPIPE / EPIPE
};

// Starts the program with its standard output going to `stdout_to` (or the
// file `out_path`) and its standard error to the file `err_path`; returns its
// process id, or -1.
inline pid_t start_program(const std::string& program, const std::vector<std::string>& args, StdoutTo stdout_to,
                           const std::filesystem::path& out_path, const std::filesystem::path& err_path) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid == 0) {
    int out = -1;
    if (stdout_to == StdoutTo::Capture) out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (stdout_to == StdoutTo::FullDevice) out = ::open("/dev/full", O_WRONLY);
    int ends[2];
    if (stdout_to == StdoutTo::ClosedPipe && ::pipe(ends) == 0) {
      ::close(ends[0]);
      out = ends[1];
    }
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = ::open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return pid;
}

// Waits for a started program to end; fills in how it ended.
inline void wait_for_program(pid_t pid, ProgramResult& result) {
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid) {
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  }
}

inline ProgramResult run_program(const std::string& program, const std::vector<std::string>& args,
                                 StdoutTo stdout_to = StdoutTo::Capture) {
  TempDir capture;
  const auto out_path = capture / "stdout";
  const auto err_path = capture / "stderr";
  ProgramResult result;
  wait_for_program(start_program(program, args, stdout_to, out_path, err_path), result);
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  return result;
}

}  // namespace vestrim::testing
