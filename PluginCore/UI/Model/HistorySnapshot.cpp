#include "PluginCore/UI/Model/HistorySnapshot.h"

#include <zlib.h>

#include <cstring>

namespace Util {
namespace HistorySnapshot {

std::vector<uint8_t> Compress(const std::string& text) {
  uLongf length = compressBound(static_cast<uLong>(text.size()));
  std::vector<uint8_t> out(length);
  if (compress2(out.data(), &length, reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK)
    return {};
  out.resize(length);
  return out;
}

uint64_t GetSize(const std::string& text) { return 4 + Compress(text).size(); }

bool Write(const std::string& text, uint64_t size, void* buffer) {
  if (text.size() > kMaxTextLength) return false;
  std::vector<uint8_t> packed = Compress(text);
  const uint64_t total = 4 + packed.size();
  if (total > size || !buffer) return false;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  const uint32_t n = static_cast<uint32_t>(text.size());
  out[0] = static_cast<uint8_t>(n);
  out[1] = static_cast<uint8_t>(n >> 8);
  out[2] = static_cast<uint8_t>(n >> 16);
  out[3] = static_cast<uint8_t>(n >> 24);
  if (!packed.empty()) std::memcpy(out + 4, packed.data(), packed.size());
  return total == size;
}

bool Read(const void* snapshot, uint64_t size, std::string& text) {
  if (!snapshot || size < 4) return false;
  const uint8_t* in = static_cast<const uint8_t*>(snapshot);
  const uint32_t n = uint32_t(in[0]) | (uint32_t(in[1]) << 8) | (uint32_t(in[2]) << 16) | (uint32_t(in[3]) << 24);
  // The announced length is checked before anything is allocated.
  if (n > kMaxTextLength || uint64_t(n) > (size - 4) * kMaxInflateRatio) return false;
  std::string out(n, '\0');
  uLongf length = n;
  const int rc = uncompress(reinterpret_cast<Bytef*>(out.empty() ? nullptr : &out[0]), &length, in + 4,
                            static_cast<uLong>(size - 4));
  if (n == 0) {
    // uncompress wants room for output; an empty text is checked by hand.
    Bytef probe = 0;
    length = 1;
    if (uncompress(&probe, &length, in + 4, static_cast<uLong>(size - 4)) != Z_OK || length != 0) return false;
    text.clear();
    return true;
  }
  if (rc != Z_OK || length != n) return false;
  text.swap(out);
  return true;
}

}  // namespace HistorySnapshot
}  // namespace Util
