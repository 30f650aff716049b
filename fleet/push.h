// Sends a machine's history to a PostgreSQL server: every run of the drives
// asked for that the server does not hold yet, each in a transaction of its
// own (the run's row, then its changes by COPY), so that a push stopped
// anywhere leaves whole runs only, and the next push sends the rest.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "fleet/pg_session.h"
#include "platform/api/file_system.h"

namespace quarro {

// A machine's name on the server: 1 to 64 letters, digits, '.', '-' or '_'.
bool IsMachineName(std::string_view name);
// The system's machine id (/etc/machine-id), or an empty text when it has
// none that is a machine name.
std::string SystemMachineId();

struct PushedDrive {
  char letter = 'c';
  std::size_t runs = 0;                 // runs in the history
  std::size_t sent = 0;                 // sent by this push
  std::size_t alreadyThere = 0;         // the server held them already
  std::vector<std::string> unreadable;  // runs left unsent: their files are no whole changes file
};

// Pushes the history of each drive letter to the server, after making the
// tables where they are missing. Throws ServerError, and SystemError when a
// history folder cannot be read; the runs sent before stay sent.
std::vector<PushedDrive> PushHistory(PgSession& db, FileSystem& fs, const std::string& homePath,
                                     const std::string& machine, const std::vector<char>& letters);

}  // namespace quarro
