#pragma once

#include <cstdint>

#include "TsBase/Util/ErrorTrail.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/TaskHost.h"

namespace Vodove {

// Decodes a compressed file, or joins a split stereo pair (partner = the
// right file), into a new temporary WAV file. An uncompressed single file is
// left alone (only fileKind is written). tempPath is set as soon as the file
// exists; fileKind becomes 2 and flags takes the truncation flag after a
// complete decode: 1 for a file its decoder found shorter than its header
// at the start, 2 for one whose audio ended before its declared length while
// decoding (what it holds is decoded). A decode that gives no frame fails
// (kind 3), in words. Throws Audio::Encode::Exception::EncodeError when the data
// would not fit a WAV file.
void decodeClip(ErrorTrail& errors, const Util::FilePath& source, const Util::FilePath& partner,
                Util::FilePath& tempPath, int32_t& fileKind, uint32_t& flags, Util::TaskHost* host);

// Whether a split stereo pair of that many frames still fits one WAV file.
bool SplitStereoPairFits(uint64_t frames, uint32_t bytesPerSample);

// Creates a new file next to wanted, with a random tag before the extension,
// exclusively (never an existing file). The path, or the empty path with the
// errno in error after maxAttempts names.
Util::FilePath CreateExclusiveTempFile(const Util::FilePath& wanted, unsigned maxAttempts, int* error);

}  // namespace Vodove
