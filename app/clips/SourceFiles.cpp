#include "app/clips/SourceFiles.h"

#include <sys/stat.h>

namespace Controller {

String SourceFiles::getDisplayName(const SourceFiles& sources) {
  if (sources.kind == 2 && sources.files.size() >= 2)
    return sources.files[0].GetFileName() + " / " + sources.files[1].GetFileName();
  if (sources.kind == 1 && !sources.files.empty()) return sources.files[0].GetFileName();
  return String("<Invalid File>");
}

String SourceFiles::getBaseName(const SourceFiles& sources, bool withExtension) {
  if ((sources.kind != 1 && sources.kind != 2) || sources.files.empty()) return String("Audio");
  const Util::FilePath& first = sources.files[0];
  String base = first.GetFileNameWithoutExtension();
  if (sources.kind == 2) {
    // The pair's channel suffix goes: "drums.L" gives "drums".
    const std::string text = base.StdString();
    const size_t dot = text.rfind('.');
    if (dot != std::string::npos) base = String(text.substr(0, dot));
  }
  if (!withExtension) return base;
  const String extension = first.GetExtension();
  return extension.IsEmpty() ? base : base + "." + extension;
}

SourceStamp SourceStamp::of(const Util::FilePath& file) {
  SourceStamp stamp;
  struct stat st {};
  if (file.IsEmpty() || ::stat(file.GetPathString().CStr(), &st) != 0) return stamp;
  stamp.valid = true;
  stamp.device = static_cast<uint64_t>(st.st_dev);
  stamp.inode = static_cast<uint64_t>(st.st_ino);
  stamp.size = static_cast<uint64_t>(st.st_size);
  stamp.seconds = static_cast<int64_t>(st.st_mtim.tv_sec);
  stamp.nanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
  return stamp;
}

bool SourceStamp::operator==(const SourceStamp& other) const {
  return valid == other.valid && device == other.device && inode == other.inode && size == other.size &&
         seconds == other.seconds && nanoseconds == other.nanoseconds;
}

}  // namespace Controller
