/*
 * Builds the names shown for a track's sources and fingerprints a file so that a later look can
 * tell whether its contents moved on. A stamp joins the file's identity, size and change time with
 * a digest of sampled blocks. The later check starts with the cheap metadata and samples blocks
 * again only where the size agrees but the identity or time does not.
 */
#include "app/clips/SourceFiles.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "TsBase/Util/Fnv1a.h"
#include "TsBase/Util/OpenedFile.h"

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
    // The last dot is cut, so "a.b.L" gives "a.b"; a name without a dot stays whole.
    const size_t dot = text.rfind('.');
    if (dot != std::string::npos) base = String(text.substr(0, dot));
  }
  if (!withExtension) return base;
  const String extension = first.GetExtension();
  return extension.IsEmpty() ? base : base + "." + extension;
}

SourceStamp SourceStamp::of(const Util::FilePath& file, bool sample) {
  SourceStamp stamp;
  // A file that cannot be read still has its stamp, without digest.
  const Util::OpenedFile opened(file);
  const Util::OpenedFile::Identity& identity = opened.identity();
  if (!identity.valid) return stamp;
  stamp.valid = true;
  stamp.device = identity.device;
  stamp.inode = identity.inode;
  stamp.size = identity.size;
  stamp.seconds = identity.seconds;
  stamp.nanoseconds = identity.nanoseconds;
  const int fd = opened.descriptor();
  if (sample && fd >= 0 && identity.regular) {
    // Through the descriptor stamped: blocks at even steps from the first
    // to the last (all of a small file).
    uint64_t digest = Util::Fnv1a64(&stamp.size, sizeof stamp.size);
    std::vector<char> block(kSampledBlockBytes);
    // The offset of the last block. At 524288 bytes it is 520192, so the 128 blocks abut and cover
    // the file; larger files leave gaps. Up to 4096 bytes it is 0 and the rounds read the same
    // bytes.
    const uint64_t span = stamp.size > kSampledBlockBytes ? stamp.size - kSampledBlockBytes : 0;
    bool read = true;
    for (unsigned k = 0; k < kSampledBlocks && read; ++k) {
      // Multiplying before dividing makes the last round, k = 127, land exactly on span.
      const uint64_t at = span * k / (kSampledBlocks - 1);
      const size_t want = size_t(std::min<uint64_t>(kSampledBlockBytes, stamp.size - std::min(stamp.size, at)));
      ssize_t got = ::pread(fd, block.data(), want, off_t(at));
      while (got < 0 && errno == EINTR) got = ::pread(fd, block.data(), want, off_t(at));
      // A short read, as from a file cut meanwhile, ends the loop and leaves the stamp unsampled.
      // An empty file wants 0 bytes and passes.
      read = got == ssize_t(want);
      if (read) digest = Util::Fnv1a64(block.data(), want, digest);
    }
    stamp.sampled = read;
    stamp.digest = digest;
  }
  return stamp;
}

bool SourceStamp::unchanged(const SourceStamp& taken, const Util::FilePath& file) {
  const SourceStamp now = of(file, false);
  if (now.valid != taken.valid) return false;
  // Invalid both times counts as unchanged.
  if (!now.valid) return true;
  if (now.size != taken.size) return false;
  if (now.device == taken.device && now.inode == taken.inode && now.seconds == taken.seconds &&
      now.nanoseconds == taken.nanoseconds)
    return true;
  const SourceStamp read = of(file, true);
  // The size is compared again because the file was opened a second time.
  return taken.sampled && read.sampled && read.size == taken.size && read.digest == taken.digest;
}

}  // namespace Controller
