/*
 * Turns embedded PNG resources into shared bitmaps through two stores. A load first looks for a
 * bitmap that some holder still keeps; failing that, it reads the resource, hashes its bytes and
 * clones the kept decoded pixels if digest and size match, and decodes only as a last step. The
 * result then enters the first store for later loads. One mutex guards both maps and both
 * counters, and it is released while resources are read and pictures decoded or cloned, so threads
 * can load the same picture at once and the last step settles which bitmap they share.
 */
#include "ui/graphics/EmbeddedImages.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>

#include "TsBase/Util/CheckedMath.h"
#include "TsBase/Util/Fnv1a.h"
#include "TsBase/Util/ResourceManager.h"
#include "ui/graphics/BitmapAlpha.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/PNGFile.h"

namespace UI {

namespace {

// The pointer is weak, so the cache finds a bitmap somebody holds without prolonging its life. The
// map is keyed by name alone, so an entry stands for the brightness it was last stored with.
struct CacheEntry {
  std::weak_ptr<DIBits> bitmap;
  float brightness = 0.0f;
};

std::map<String, CacheEntry>& imageCache() {
  static std::map<String, CacheEntry> cache;
  return cache;
}

// A decoded picture kept for the life of the process, so that a window
// opened again copies pixels instead of decoding. Holders never see this
// bitmap itself, only copies of it: a holder that changes its bitmap leaves
// the next copy as decoded. The bytes' digest ties the copy to the resource
// it came from, so a changed override file is decoded afresh.
struct Decoded {
  uint64_t digest = 0;
  uint32_t size = 0;
  // Null when the bytes could not be decoded; a later load then finds nothing to clone and decodes
  // again.
  std::shared_ptr<const DIBits> bitmap;
};

std::map<std::pair<String, float>, Decoded>& decodedImages() {
  static std::map<std::pair<String, float>, Decoded> kept;
  return kept;
}

// The pixels kept at most; pictures beyond it are decoded at every load.
constexpr size_t kKeptBytes = size_t(64) << 20;
// Sum of pixelBytes over the bitmaps in decodedImages; it changes only together with an entry,
// under the cache lock.
size_t keptBytes = 0;
unsigned decodeCount = 0;

std::mutex& cacheLock() {
  static std::mutex lock;
  return lock;
}

size_t pixelBytes(const DIBits& bitmap) {
  return bitmap.isEmpty() ? 0 : size_t(bitmap.getStride()) * size_t(bitmap.getHeight()) * sizeof(uint32_t);
}

// Under the cache lock.
void keepDecoded(const std::pair<String, float>& key, uint64_t digest, uint32_t size,
                 const std::shared_ptr<const DIBits>& bitmap) {
  Decoded& entry = decodedImages()[key];
  const size_t replaced = entry.bitmap ? pixelBytes(*entry.bitmap) : 0;
  const size_t added = bitmap ? pixelBytes(*bitmap) : 0;
  // The old picture's bytes are taken off before the new ones are added, so a replacement is
  // charged only for the difference. A 1000 x 1000 picture takes 4,000,000 bytes: sixteen fit into
  // the 67,108,864 allowed, a seventeenth is refused.
  if (keptBytes - replaced + added > kKeptBytes) {
    // The lookup above inserted a blank entry for a new key, which must go again. An older picture
    // stays under its old digest, so it is not matched to the new bytes.
    if (!entry.bitmap) decodedImages().erase(key);
    return;
  }
  keptBytes = keptBytes - replaced + added;
  entry.digest = digest;
  entry.size = size;
  entry.bitmap = bitmap;
}

void applyBrightness(DIBits& bitmap, float brightness) {
  const float lo = -100.0f, hi = 100.0f;
  brightness = std::clamp(brightness, lo, hi);
  // The exponent falls from 1.4 at -100 through 1.0 at 0 to 0.6 at 100. A channel value of 128
  // becomes 97 at -100 and 169 at 100, while 0 and 255 stay fixed.
  const float e = 1.4f - (brightness - lo) / (hi - lo) * 0.8f;
  uint8_t table[256];
  for (int i = 0; i < 256; ++i)
    table[i] = static_cast<uint8_t>(std::pow(static_cast<float>(i) / 255.0f, e) * 255.0f + 0.5f);
  for (int y = 0; y < bitmap.getHeight(); ++y) {
    uint32_t* row = bitmap.getRow(y);
    for (int x = 0; x < bitmap.getWidth(); ++x) {
      const uint32_t p = row[x];
      row[x] = (p & 0xFF000000u) | static_cast<uint32_t>(table[(p >> 16) & 0xFF]) << 16 |
               static_cast<uint32_t>(table[(p >> 8) & 0xFF]) << 8 | table[p & 0xFF];
    }
  }
}

}  // namespace

std::shared_ptr<DIBits> decodePNG(size_t size, const void* data, float brightness) {
  const String failure = String("Can't decode PNG (%1 bytes)").Arg(static_cast<unsigned long long>(size));
  if (!data || size < 8 || size > 0xFFFFFFFFu) return nullptr;
  std::shared_ptr<DIBits> bitmap;
  bool alpha = false;
  const int result = PNG::decodeMemory(data, size, false, [&](const PNG::DecodedRows& image) {
    const int width = static_cast<int>(image.width);
    const int height = static_cast<int>(image.height);
    // The opaque black fill is what remains when the decoder hands over no rows or a depth other
    // than 8.
    bitmap = DIBits::create(Size(width, height), checked_value<unsigned>(0xFF000000u));
    if (!bitmap || bitmap->isEmpty() || image.depth != 8 || !image.rows) return int(PNG::Success);
    for (int y = 0; y < height; ++y) {
      const uint8_t* in = image.rows[y];
      uint32_t* out = bitmap->getRow(y);
      for (int x = 0; x < width; ++x) {
        switch (image.channels) {
          case 3:
            out[x] = 0xFF000000u | in[3 * x] << 16 | in[3 * x + 1] << 8 | in[3 * x + 2];
            break;
          case 4:
            out[x] = static_cast<uint32_t>(in[4 * x + 3]) << 24 | in[4 * x] << 16 | in[4 * x + 1] << 8 | in[4 * x + 2];
            alpha = alpha || in[4 * x + 3] != 255;
            break;
          case 2:
            // Grey with alpha: the multiplication copies the grey byte into all three colours, so
            // the bytes 80 40 (hex) give 0x40808080.
            out[x] = static_cast<uint32_t>(in[2 * x + 1]) << 24 | in[2 * x] * 0x010101u;
            alpha = alpha || in[2 * x + 1] != 255;
            break;
          default:
            out[x] = 0xFF000000u | in[x] * 0x010101u;
            break;
        }
      }
    }
    return int(PNG::Success);
  });
  if (result != PNG::Success) {
    (void)failure;
    return nullptr;
  }
  if (!bitmap) return nullptr;
  // The flag stays right after the brightness step, which leaves each pixel's top byte alone.
  setBitmapAlpha(*bitmap, alpha);
  if (brightness != 0.0f) applyBrightness(*bitmap, brightness);
  return bitmap;
}

std::shared_ptr<DIBits> loadEmbeddedImage(const String& name, bool report, float brightness) {
  {
    std::lock_guard<std::mutex> guard(cacheLock());
    auto& cache = imageCache();
    auto it = cache.find(name);
    if (it != cache.end() && it->second.brightness == brightness) {
      if (std::shared_ptr<DIBits> alive = it->second.bitmap.lock()) return alive;
      cache.erase(it);
    }
  }
  Util::ResourceManager::Resource resource;
  try {
    resource = Util::ResourceManager::GetInstance().GetResource(name);
  } catch (...) {
    // An unreadable override counts as a missing picture.
    resource = Util::ResourceManager::Resource();
  }
  if (!resource.data) {
    if (report) {
      const String diagnostic = String("Can't find embedded file %1").Arg(name);
      (void)diagnostic;
    }
    return nullptr;
  }
  // Hashed at every load that gets this far, even if the pixels are kept, since only the current
  // bytes can show whether the kept copy still applies.
  const uint64_t digest = Util::Fnv1a64(resource.data, resource.size);
  // NaN orders with nothing: such a picture is never kept.
  const bool keepable = !std::isnan(brightness);
  const std::pair<String, float> key(name, brightness == 0.0f ? 0.0f : brightness);
  std::shared_ptr<const DIBits> kept;
  if (keepable) {
    std::lock_guard<std::mutex> guard(cacheLock());
    auto it = decodedImages().find(key);
    if (it != decodedImages().end() && it->second.digest == digest && it->second.size == resource.size)
      kept = it->second.bitmap;
  }
  std::shared_ptr<DIBits> bitmap;
  if (kept) {
    // Cloning needs no lock: kept shares ownership, so the pixels survive even if another thread
    // replaces the entry.
    bitmap = kept->clone();
  } else {
    bitmap = decodePNG(resource.size, resource.data, brightness);
    // Copied before the bitmap is handed out, while no holder can have changed it.
    std::shared_ptr<const DIBits> copy = bitmap ? bitmap->clone() : nullptr;
    std::lock_guard<std::mutex> guard(cacheLock());
    // Failed decodes count too.
    ++decodeCount;
    if (keepable) keepDecoded(key, digest, resource.size, copy);
  }
  std::lock_guard<std::mutex> guard(cacheLock());
  CacheEntry& entry = imageCache()[name];
  // Another thread may have entered the same picture meanwhile: one bitmap
  // per name and brightness.
  if (entry.brightness == brightness)
    if (std::shared_ptr<DIBits> alive = entry.bitmap.lock()) return alive;
  entry.bitmap = bitmap;
  entry.brightness = brightness;
  return bitmap;
}

unsigned embeddedImageDecodeCount() {
  std::lock_guard<std::mutex> guard(cacheLock());
  return decodeCount;
}

std::shared_ptr<DIBits> loadEmbeddedImage(const String& name) { return loadEmbeddedImage(name, true, 0.0f); }

bool readEmbeddedImageSize(const String& name, int& width, int& height) {
  Util::ResourceManager::Resource resource;
  try {
    resource = Util::ResourceManager::GetInstance().GetResource(name);
  } catch (...) {
    return false;
  }
  // Signature, then the first chunk: length 13, "IHDR", width, height.
  static const uint8_t kHead[16] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  // 24 bytes cover the signature, chunk length, chunk type, width and height, so the reads at 16
  // and 20 stay inside the data.
  if (!resource.data || resource.size < 24 || !std::equal(kHead, kHead + 16, resource.data)) return false;
  auto bigEndian = [&](int at) {
    const uint8_t* p = resource.data + at;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
  };
  const uint32_t w = bigEndian(16), h = bigEndian(20);
  const uint32_t limit = static_cast<uint32_t>(Util::kMaxGeometry);
  // Compared while still unsigned, so a huge value cannot turn negative in the casts below. The
  // outputs are written only on success.
  if (w == 0 || h == 0 || w > limit || h > limit) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

void cacheEmbeddedImage(const String& name, const std::shared_ptr<DIBits>& bitmap, float brightness) {
  std::lock_guard<std::mutex> guard(cacheLock());
  auto& cache = imageCache();
  // An entry whose bitmap has died still counts as present. A new one holds the bitmap weakly, so
  // the caller must keep it alive for later loads to find it.
  if (cache.count(name)) return;
  CacheEntry& entry = cache[name];
  entry.bitmap = bitmap;
  entry.brightness = brightness;
}

}  // namespace UI
