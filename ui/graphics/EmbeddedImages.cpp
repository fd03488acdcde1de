#include "ui/graphics/EmbeddedImages.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "TsBase/Util/ResourceManager.h"
#include "ui/graphics/BitmapAlpha.h"
#include "ui/graphics/DIBits.h"

namespace UI {

namespace {

struct CacheEntry {
  std::weak_ptr<DIBits> bitmap;
  float brightness = 0.0f;
};

std::map<String, CacheEntry>& imageCache() {
  static std::map<String, CacheEntry> cache;
  return cache;
}

struct MemoryReader {
  const uint8_t* data;
  uint32_t size;
  uint32_t position;
};

void pngReadFunction(png_structp png, png_bytep out, png_size_t count) {
  auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (!reader || reader->size - reader->position < count) {
    png_error(png, "pngReadFunction: Too many bytes requested");
    return;
  }
  std::memcpy(out, reader->data + reader->position, count);
  reader->position += static_cast<uint32_t>(count);
}

void pngWarning(png_structp, png_const_charp message) {
  const String text = String("libpng warning: ") + String(message ? message : "");
  (void)text;
}

// Runs the reading calls that may end in a libpng error; no C++ object with
// a destructor lives in this frame.
bool readRows(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  return png_get_rows(png, info) != nullptr;
}

void applyBrightness(DIBits& bitmap, float brightness) {
  const float lo = -100.0f, hi = 100.0f;
  brightness = std::clamp(brightness, lo, hi);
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
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return nullptr;
  png_set_error_fn(png, nullptr, nullptr, pngWarning);
  png_set_palette_to_rgb(png);
  png_set_expand_gray_1_2_4_to_8(png);
  png_set_tRNS_to_alpha(png);
  png_set_strip_16(png);
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return nullptr;
  }
  MemoryReader reader{static_cast<const uint8_t*>(data), static_cast<uint32_t>(size), 0};
  png_set_read_fn(png, &reader, pngReadFunction);
  if (!readRows(png, info)) {
    png_destroy_read_struct(&png, &info, nullptr);
    (void)failure;
    return nullptr;
  }
  png_bytepp rows = png_get_rows(png, info);
  const int width = static_cast<int>(png_get_image_width(png, info));
  const int height = static_cast<int>(png_get_image_height(png, info));
  const int colorType = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  std::shared_ptr<DIBits> bitmap = DIBits::create(Size(width, height), checked_value<unsigned>(0xFF000000u));
  bool alpha = false;
  if (bitmap && !bitmap->isEmpty() && depth == 8) {
    for (int y = 0; y < height; ++y) {
      const png_bytep in = rows[y];
      uint32_t* out = bitmap->getRow(y);
      for (int x = 0; x < width; ++x) {
        switch (colorType) {
          case PNG_COLOR_TYPE_RGB:
            out[x] = 0xFF000000u | in[3 * x] << 16 | in[3 * x + 1] << 8 | in[3 * x + 2];
            break;
          case PNG_COLOR_TYPE_RGB_ALPHA:
            out[x] = static_cast<uint32_t>(in[4 * x + 3]) << 24 | in[4 * x] << 16 | in[4 * x + 1] << 8 | in[4 * x + 2];
            alpha = alpha || in[4 * x + 3] != 255;
            break;
          case PNG_COLOR_TYPE_GRAY_ALPHA:
            out[x] = static_cast<uint32_t>(in[2 * x + 1]) << 24 | in[2 * x] * 0x010101u;
            alpha = alpha || in[2 * x + 1] != 255;
            break;
          case PNG_COLOR_TYPE_GRAY:
            out[x] = 0xFF000000u | in[x] * 0x010101u;
            break;
          default:
            break;
        }
      }
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (!bitmap) return nullptr;
  setBitmapAlpha(*bitmap, alpha);
  if (brightness != 0.0f) applyBrightness(*bitmap, brightness);
  return bitmap;
}

std::shared_ptr<DIBits> loadEmbeddedImage(const String& name, bool report, float brightness) {
  auto& cache = imageCache();
  auto it = cache.find(name);
  if (it != cache.end() && it->second.brightness == brightness) {
    if (std::shared_ptr<DIBits> alive = it->second.bitmap.lock()) return alive;
    cache.erase(it);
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
  std::shared_ptr<DIBits> bitmap = decodePNG(resource.size, resource.data, brightness);
  CacheEntry& entry = cache[name];
  entry.bitmap = bitmap;
  entry.brightness = brightness;
  return bitmap;
}

std::shared_ptr<DIBits> loadEmbeddedImage(const String& name) { return loadEmbeddedImage(name, true, 0.0f); }

void cacheEmbeddedImage(const String& name, const std::shared_ptr<DIBits>& bitmap, float brightness) {
  auto& cache = imageCache();
  if (cache.count(name)) return;
  CacheEntry& entry = cache[name];
  entry.bitmap = bitmap;
  entry.brightness = brightness;
}

}  // namespace UI
