// The physical floor of a scan: what any program that records every file's
// size and modified time must at least do. Each folder is opened relative to
// its parent, listed with getdents64 and every entry measured with one
// fstatat; nothing is written, sorted or kept. Other file systems are not
// entered, as the scan does not enter them.
//
//   quarro-floor [--threads N] ROOT
//
// Prints the folders, files and bytes it saw (and the folders it could not
// open), so a run can be checked against the tree it walked. With N > 1,
// folders are work items shared by N threads.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The record getdents64 fills in.
struct LinuxDirent64 {
  std::uint64_t d_ino;
  std::int64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[1];
};

struct Counts {
  std::uint64_t folders = 0;
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
  std::uint64_t unopened = 0;  // folders that could not be opened or listed
};

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// An open folder, closed when the last of its pending subfolders is opened.
struct Folder {
  int fd;
  explicit Folder(int f) : fd(f) {}
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder() { close(fd); }
};

// Lists one open folder: measures every entry and collects the names of its
// subfolders on the same device (opened by the caller, relative to `fd`,
// once the listing is done).
void ListFolder(int fd, dev_t device, Counts& counts, std::vector<char>& buffer, std::vector<std::string>& subfolders) {
  ++counts.folders;
  subfolders.clear();
  for (;;) {
    const long got = syscall(SYS_getdents64, fd, buffer.data(), buffer.size());
    if (got < 0) ++counts.unopened;
    if (got <= 0) break;
    for (long at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const LinuxDirent64*>(buffer.data() + at);
      at += entry->d_reclen;
      if (IsDotOrDotDot(entry->d_name)) continue;
      struct stat st {};
      if (fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        if (st.st_dev == device) subfolders.emplace_back(entry->d_name);
      } else {
        ++counts.files;
        counts.bytes += static_cast<std::uint64_t>(st.st_size);
      }
    }
  }
}

int OpenChild(int parent, const std::string& name) {
  return openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// One thread, depth first, as the scan walks: list, then descend.
void WalkOneThread(int fd, dev_t device, Counts& counts, std::vector<char>& buffer) {
  std::vector<std::string> subfolders;
  ListFolder(fd, device, counts, buffer, subfolders);
  for (const std::string& name : subfolders) {
    const int sub = OpenChild(fd, name);
    if (sub >= 0) {
      WalkOneThread(sub, device, counts, buffer);
    } else {
      ++counts.unopened;
    }
  }
  close(fd);
}

// N threads over a shared queue of folders to open, each named relative to
// its open parent.
Counts WalkThreads(int root, dev_t device, int threads) {
  struct Item {
    std::shared_ptr<Folder> parent;
    std::string name;
  };
  std::mutex lock;
  std::condition_variable wake;
  std::deque<Item> queue;
  std::shared_ptr<Folder> rootFolder = std::make_shared<Folder>(root);
  int busy = 0;
  std::vector<Counts> counts(static_cast<std::size_t>(threads));
  std::vector<std::thread> workers;
  auto work = [&](std::size_t t, const std::shared_ptr<Folder>& folder, std::vector<char>& buffer,
                  std::vector<std::string>& subfolders) {
    ListFolder(folder->fd, device, counts[t], buffer, subfolders);
    const std::lock_guard held(lock);
    for (std::string& name : subfolders) queue.push_back({folder, std::move(name)});
  };
  {
    std::vector<char> buffer(1 << 16);
    std::vector<std::string> subfolders;
    work(0, rootFolder, buffer, subfolders);
    rootFolder.reset();
  }
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      std::vector<char> buffer(1 << 16);
      std::vector<std::string> subfolders;
      for (;;) {
        Item item;
        {
          std::unique_lock held(lock);
          wake.wait(held, [&] { return !queue.empty() || busy == 0; });
          if (queue.empty()) return;
          item = std::move(queue.back());
          queue.pop_back();
          ++busy;
        }
        const int fd = OpenChild(item.parent->fd, item.name);
        item.parent.reset();
        if (fd >= 0) {
          work(static_cast<std::size_t>(t), std::make_shared<Folder>(fd), buffer, subfolders);
        } else {
          ++counts[static_cast<std::size_t>(t)].unopened;
        }
        {
          const std::lock_guard held(lock);
          --busy;
        }
        wake.notify_all();
      }
    });
  }
  for (auto& worker : workers) worker.join();
  Counts total;
  for (const Counts& c : counts) {
    total.folders += c.folders;
    total.files += c.files;
    total.bytes += c.bytes;
    total.unopened += c.unopened;
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  int threads = 1;
  const char* root = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
      threads = std::atoi(argv[++i]);
    } else if (argv[i][0] != '-' && root == nullptr) {
      root = argv[i];
    } else {
      std::fprintf(stderr, "usage: quarro-floor [--threads N] ROOT\n");
      return 2;
    }
  }
  if (root == nullptr || threads < 1 || threads > 64) {
    std::fprintf(stderr, "usage: quarro-floor [--threads N] ROOT\n");
    return 2;
  }
  const int fd = open(root, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) {
    std::perror(root);
    return 1;
  }
  Counts counts;
  if (threads == 1) {
    std::vector<char> buffer(1 << 16);
    WalkOneThread(fd, st.st_dev, counts, buffer);
  } else {
    counts = WalkThreads(fd, st.st_dev, threads);
  }
  std::printf("%llu folders, %llu files, %llu bytes, %llu folders not opened\n",
              static_cast<unsigned long long>(counts.folders), static_cast<unsigned long long>(counts.files),
              static_cast<unsigned long long>(counts.bytes), static_cast<unsigned long long>(counts.unopened));
  return 0;
}
