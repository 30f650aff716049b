// The file system implementation of the system the program was built for.
#pragma once

#include <memory>

#if defined(_WIN32)
#include "platform/std_file_system.h"
#else
#include "platform/posix_file_system.h"
#endif

namespace quarro {

#if defined(_WIN32)
using SystemFileSystem = StdFileSystem;
#else
using SystemFileSystem = PosixFileSystem;
#endif

inline std::unique_ptr<FileSystem> MakeSystemFileSystem() {
#if defined(_WIN32)
  return std::make_unique<StdFileSystem>();
#else
  return std::make_unique<PosixFileSystem>();
#endif
}

}  // namespace quarro
