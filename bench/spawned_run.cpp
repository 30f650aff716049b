/*
 * Runs a program with posix_spawn and waits with wait4, so the exit status and the resource usage
 * both belong to that one child. FirstLineOf builds on this: it insists on status 0, then reads
 * the answer back from the output file. The remaining functions summarise rounds or read figures
 * of the machine and of the calling process.
 */
#include "bench/spawned_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

SpawnedRun RunTimed(const std::vector<std::string>& args, const std::string& outPath) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // posix_spawn takes non-const char pointers. They point into this copy, which must stay
  // unchanged until the spawn; args needs at least the program's path, as PATH is not searched.
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  argv.reserve(copy.size() + 1);
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);

  SpawnedRun run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  // Failure comes back as an error number. With pid at -1 the wait is skipped and run keeps its
  // defaults, status -1 among them.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  struct rusage usage {};
  if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
    run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // Linux gives ru_maxrss in kilobytes.
    run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    // Exit codes end at 255, so a signal stays distinct: signal 9 gives 1009.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  }
  return run;
}

std::string FirstLineOf(const char* bench, const std::vector<std::string>& args, const std::string& outPath,
                        SpawnedRun& run) {
  run = RunTimed(args, outPath);
  if (run.status != 0) {
    // args[1] is read unchecked, so callers pass at least one argument after the program.
    std::fprintf(stderr, "%s: %s %s ended with %d\n", bench, args[1].c_str(), args.size() > 2 ? args[2].c_str() : "",
                 run.status);
    std::exit(1);
  }
  std::string line;
  if (std::FILE* f = std::fopen(outPath.c_str(), "r")) {
    char text[512] = {};
    // A line beyond 511 characters is cut; an unreadable or empty file gives an empty string.
    if (std::fgets(text, sizeof text, f) != nullptr) line = text;
    std::fclose(f);
  }
  while (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  // For 4, 1, 3, 2 the middle pair is 2 and 3, giving 2.5.
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double LoadAverage() {
  double load[1] = {0};
  return getloadavg(load, 1) == 1 ? load[0] : -1;
}

double StatusMb(const char* field) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return -1;
  char line[256];
  double kb = -1;
  const std::size_t length = std::strlen(field);
  while (std::fgets(line, sizeof line, f) != nullptr) {
    // The colon rules out longer names that begin with field. atof skips the blanks and stops at
    // the unit, so "VmRSS:  2048 kB" gives 2048, returned as 2.0.
    if (std::strncmp(line, field, length) == 0 && line[length] == ':') kb = std::atof(line + length + 1);
  }
  std::fclose(f);
  return kb / 1024.0;
}

double CpuSeconds() {
  timespec t{};
  // Counts the CPU time of all the process's threads; a caller times a stretch by subtracting two
  // readings.
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}
