// Runs work in forked child processes that start together, as several
// programs sharing one database file would.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

namespace wenlo::test {

// Forks `count` children that wait on one pipe and start together when the
// parent closes it; each runs `work(i)` and exits with its answer. Answers the
// exit codes (-1 for a child that did not exit normally).
inline std::vector<int> run_together(int count, const std::function<int(int)>& work) {
  int gate[2];
  if (::pipe(gate) != 0) return {};
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(gate[1]);
      char c;
      (void)!::read(gate[0], &c, 1);  // returns at end of file: the start
      ::_exit(work(i));
    }
    children.push_back(pid);
  }
  ::close(gate[0]);
  ::close(gate[1]);
  std::vector<int> codes;
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
  return codes;
}

}  // namespace wenlo::test
