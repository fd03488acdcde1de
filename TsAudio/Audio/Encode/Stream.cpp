#include "TsAudio/Audio/Encode/Stream.h"

namespace Audio {
namespace Encode {

String Exception::EncodeError::getDescription() const {
  return String("%1\nEncodeError: %2\n").Arg(::Exception::Base::getDescription()).Arg(code_);
}

void Stream::WriteMarkers(const std::vector<Marker>&) {}

void Stream::WriteChunk(uint32_t id, const std::vector<uint8_t>& data) {
  WriteChunk(id, data.data(), static_cast<uint32_t>(data.size()));
}

void Stream::WriteChunk(uint32_t, const void*, uint32_t) {}

void Stream::WriteApplicationChunk(uint32_t, const void*, uint32_t) {}

void Stream::WriteApplicationChunk(uint32_t signature, const std::vector<uint8_t>& data) {
  WriteApplicationChunk(signature, data.data(), static_cast<uint32_t>(data.size()));
}

}  // namespace Encode
}  // namespace Audio
