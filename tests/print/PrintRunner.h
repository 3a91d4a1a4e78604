// Runs the built tavro-print in a child process with extra environment and
// answers its exit code and both outputs. tavro-print sends the libraries'
// diagnostics (and a sanitizer's report) to $TAVRO_PRINT_LOG, here a scratch
// file: when the child ends by a signal, its tail is added to the error text.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

struct PrintRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline PrintRun RunTavroPrint(const std::vector<std::string>& args,
                              const std::vector<std::pair<std::string, std::string>>& env,
                              const std::string& scratch) {
  const std::string outPath = scratch + "/print.out", errPath = scratch + "/print.err",
                    logPath = scratch + "/print.log";
  unlink(logPath.c_str());
  pid_t pid = fork();
  if (pid == 0) {
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Never a terminal to answer questions on: a test must not wait for a person.
    int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    setenv("TAVRO_PRINT_LOG", logPath.c_str(), 1);
    for (const auto& [name, value] : env) {
      if (value.empty()) {
        unsetenv(name.c_str());
      } else {
        setenv(name.c_str(), value.c_str(), 1);
      }
    }
    std::vector<char*> argv{const_cast<char*>(TAVRO_PRINT)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(TAVRO_PRINT, argv.data());
    _exit(127);
  }
  PrintRun run;
  int status = 0;
  const bool waited = pid > 0 && waitpid(pid, &status, 0) == pid;
  if (waited && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  run.out = ReadWhole(outPath);
  run.err = ReadWhole(errPath);
  if (waited && WIFSIGNALED(status)) {
    const std::string log = ReadWhole(logPath);
    constexpr size_t kTail = 4000;
    run.err += "\n[tavro-print ended by signal " + std::to_string(WTERMSIG(status)) +
               "; the end of its diagnostics:]\n" +
               (log.size() > kTail ? log.substr(log.size() - kTail) : log);
  }
  return run;
}
