// What the benchmarks that time other processes share: a program run with
// its standard output in a file, timed from the start to its end, and the
// medians of their rounds.
#pragma once

#include <string>
#include <vector>

struct SpawnedRun {
  double wall = 0;    // seconds from the start to the end
  double cpu = 0;     // user and system seconds
  double peakMb = 0;  // the peak resident memory the system reports for it
  int status = -1;    // its exit status; 1000 + the signal that ended it; -1 when it did not start
};

// Runs args[0] with `args` and its standard output in the file `outPath`,
// and waits for it.
SpawnedRun RunTimed(const std::vector<std::string>& args, const std::string& outPath);

// RunTimed, then the first line the program printed; a program that failed
// ends the benchmark `bench`.
std::string FirstLineOf(const char* bench, const std::vector<std::string>& args, const std::string& outPath,
                        SpawnedRun& run);

double Median(std::vector<double> values);

// The 1-minute load of the machine; -1 when it cannot be read.
double LoadAverage();

// The figures a measured process takes of itself: its CPU time so far, and a
// figure of /proc/self/status in MB, VmRSS (resident now) or VmHWM (the
// peak). Unlike getrusage's, the peak starts anew with the program: it holds
// nothing of the process that started it.
double CpuSeconds();
double StatusMb(const char* field);
