#pragma once

#include <cstdint>
#include <vector>

#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"

namespace Controller {

// The source files of a track: kind 0 none (a new, empty session), 1 one
// file, 2 a split-stereo pair, the left file first.
struct SourceFiles {
  std::vector<Util::FilePath> files;
  unsigned kind = 0;

  // "left.wav / right.wav" for a pair, the file's name for one file, else
  // "<Invalid File>".
  static String getDisplayName(const SourceFiles& sources);
  // The first file's name without extension, for a pair also cut at its last
  // '.' ("drums.L.wav" gives "drums"); withExtension adds "." and the first
  // file's extension. "Audio" without a file.
  static String getBaseName(const SourceFiles& sources, bool withExtension);
};

// What tells a file's bytes apart cheaply: the file itself (device and
// inode), its size and the time of its last change, to the nanosecond, and
// a digest of blocks spread over it (kSampledBlocks of kSampledBlockBytes,
// the first and the last among them). Invalid for a path that names nothing.
struct SourceStamp {
  static constexpr unsigned kSampledBlocks = 128;
  static constexpr unsigned kSampledBlockBytes = 4096;

  bool valid = false;
  uint64_t device = 0, inode = 0, size = 0;
  int64_t seconds = 0, nanoseconds = 0;
  // Unset when the file could not be read.
  bool sampled = false;
  uint64_t digest = 0;

  // With sample false the digest is not taken.
  static SourceStamp of(const Util::FilePath& file, bool sample = true);
  // The same file as it was: the same stamp, or (a copy put back, a disk
  // mounted again) the same size and sampled bytes. Reads the file only
  // when the stamps differ.
  static bool unchanged(const SourceStamp& taken, const Util::FilePath& file);
};

}  // namespace Controller
