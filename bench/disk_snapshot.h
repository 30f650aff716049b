// A snapshot shaped like a whole disk of a Debian system with its users'
// files, for the benchmarks of the tree and the map: folders under ten
// top-level ones, each further folder put under a folder of its part chosen
// the more often the more subfolders it has already, at most 12 levels deep;
// files per folder log-normal, one folder in eight without any; records in
// the walk's order. And the floor of every job that reads one: the file
// read once.
#pragma once

#include <cstdint>
#include <string>

struct SnapshotShape {
  std::int64_t records = 0;
  int folders = 0;
  int foldersWithFiles = 0;
  int deepest = 0;
  double averageFolderText = 0;
};

inline constexpr int kTopFolderCount = 10;

// Writes the snapshot of `records` records in `folders` folders (at least
// one more than the top-level ones) to `path`; the same every time.
SnapshotShape WriteDiskSnapshot(const std::string& path, std::int64_t records, int folders);

// The floor: the file read once, 1 MB at a time, its lines counted and
// printed ("lines N"); 0 when it was read.
int RunFloor(const char* path);

// The options of a benchmark over such a snapshot:
//   PROGRAM [--records N] [--folders N] [--rounds N] [--dir DIR]
struct DiskBenchOptions {
  std::int64_t records = 0;
  int folders = 0;
  int rounds = 5;
  std::string dir;  // where the snapshot goes; a fresh temporary folder by default
};

// Reads them over `defaults`; a wrong word ends the program with the usage.
DiskBenchOptions ParseDiskBenchOptions(int argc, char** argv, const char* program, DiskBenchOptions defaults);

// Makes a fresh temporary folder named after `name` for the snapshot when
// the options name none; true when it did, so that the benchmark removes it.
bool MakeWorkFolder(DiskBenchOptions& options, const char* name);
