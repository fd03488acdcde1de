#pragma once

#include <memory>

#include "TsAudio/Audio/Decode/Stream.h"

namespace Audio {
namespace Decode {

// Finds the decoder for a file: by its first bytes, then by asking the
// sound-file and media decoders, then (when useExtension is set) by the
// extension. compressed is false only for WAV and AIFF. Never raises.
bool ProbeFile(const Util::FilePath& path, bool* compressed, int32_t* fileType, bool useExtension, bool acceptAIFC);

inline bool ProbeFormat(const Util::FilePath& path, bool* compressed, int32_t* fileType, bool useExtension,
                        bool acceptAIFC = false) {
  return ProbeFile(path, compressed, fileType, useExtension, acceptAIFC);
}

// The decoder for a file, not synced; empty when none fits or the file cannot be read.
std::shared_ptr<Stream> OpenDecoder(const Util::FilePath& path);

// Why no decoder reads a file whose format is known, in words for a message
// ("it holds AIFF-C audio compressed as ..."); empty when a decoder reads it
// or nothing is known of its format. Never raises.
String DescribeUnreadableFormat(const Util::FilePath& path);

}  // namespace Decode
}  // namespace Audio
