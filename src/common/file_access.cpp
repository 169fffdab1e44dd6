#include "common/file_access.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fluency {

#ifndef _WIN32

std::string readWholeFile(const std::string& path, std::string& bytes) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    return "is not a regular file, so it cannot be read as a data file";
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::string("cannot be opened (") + std::strerror(errno) + ")";
  bytes.clear();
  std::error_code sizeError;
  const auto size = std::filesystem::file_size(path, sizeError);
  if (!sizeError) bytes.resize(static_cast<std::size_t>(size));
  std::size_t filled = std::fread(bytes.data(), 1, bytes.size(), file);
  if (filled == bytes.size()) {
    // The file may have grown since its size was taken: read on to its end.
    char buffer[1 << 14];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
      bytes.append(buffer, got);
      filled += got;
    }
  }
  bytes.resize(filled);
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  std::fclose(file);
  if (failed) return std::string("cannot be read (") + std::strerror(error) + ")";
  return {};
}

std::string listFolder(const std::string& folder, std::vector<std::string>& names) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  return ec ? ec.message() : std::string();
}

PathKind pathKind(const std::string& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (!std::filesystem::exists(status)) return PathKind::missing;
  return std::filesystem::is_directory(status) ? PathKind::folder : PathKind::other;
}

std::FILE* openForWriting(const std::string& path) { return std::fopen(path.c_str(), "wb"); }

std::optional<std::string> toTableEncoding(const std::string& name) { return name; }

std::string fileNameOf(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

#endif

}  // namespace fluency
