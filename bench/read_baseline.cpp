// SPDX-License-Identifier: MIT
// talvex_read_baseline DIR: reads every .TextGrid file of the folder DIR whole, as talvex-cli
// must, and does nothing else with the bytes; prints the file count and the byte count.
//
// run_bench.sh times it beside `cat DIR/*.TextGrid > /dev/null` as the floor for reading the
// same bytes: per file it makes only the system calls that cannot be avoided (open, fstat,
// read until the end, close) into one buffer kept across files, whereas GNU cat maps and
// unmaps a fresh 128 KiB buffer for every file, which costs far more than the reading on some
// virtual machines.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: talvex_read_baseline DIR\n");
    return 2;
  }
  const std::string folder = argv[1];
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) {
    std::perror(folder.c_str());
    return 2;
  }
  constexpr std::string_view kSuffix = ".TextGrid";
  std::vector<char> buffer(1 << 20);
  unsigned long long bytes = 0;
  unsigned long files = 0;
  unsigned checksum = 0;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.size() < kSuffix.size() || name[0] == '.' ||
        name.substr(name.size() - kSuffix.size()) != kSuffix) {
      continue;
    }
    const std::string path = folder + "/" + std::string(name);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      std::perror(path.c_str());
      return 1;
    }
    struct stat st {};
    if (fstat(fd, &st) == 0 && static_cast<std::size_t>(st.st_size) + 1 > buffer.size()) {
      buffer.resize(static_cast<std::size_t>(st.st_size) + 1);
    }
    for (;;) {
      const ssize_t got = read(fd, buffer.data(), buffer.size());
      if (got < 0) {
        std::perror(path.c_str());
        return 1;
      }
      if (got == 0) break;
      bytes += static_cast<unsigned long long>(got);
      checksum += static_cast<unsigned char>(buffer[static_cast<std::size_t>(got) - 1]);
    }
    close(fd);
    ++files;
  }
  closedir(dir);
  std::printf("%lu files, %llu bytes (%u)\n", files, bytes, checksum);
  return 0;
}
