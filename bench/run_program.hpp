// A built program run as a script would run it: input from a file, output
// discarded. Any failure ends the benchmark run.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <initializer_list>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bench {

// Runs `program` (FUZZY_BRAKE_BINARY unless told) with `options` as its
// arguments and standard input from `input_path`; returns its peak resident
// memory in KiB.
inline long run_program(const char *input_path, std::initializer_list<const char *> options = {},
                        const char *program = FUZZY_BRAKE_BINARY) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input_path, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char *> argv{const_cast<char *>(program)};
  for (const char *option : options) {
    argv.push_back(const_cast<char *>(option));
  }
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ) != 0) {
    std::perror(program);
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed on %s\n", program, input_path);
    std::exit(1);
  }
  return usage.ru_maxrss;
}

} // namespace bench
