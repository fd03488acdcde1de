#include "TsBase/Util/SafeFileWrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace Util {
namespace SafeFileWrite {
namespace {

bool WriteRaw(const FilePath& path, const void* data, size_t size) {
  const std::string target = path.GetPathString().StdString();
  if (target.empty()) return false;
  const std::string temp = target + ".tmp~";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  const char* p = static_cast<const char*>(data);
  size_t left = size;
  bool ok = true;
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = std::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace

bool WriteBytes(const FilePath& path, const std::vector<uint8_t>& bytes) {
  return WriteRaw(path, bytes.data(), bytes.size());
}

bool WriteText(const FilePath& path, const std::string& text) { return WriteRaw(path, text.data(), text.size()); }

}  // namespace SafeFileWrite
}  // namespace Util
