#pragma once

// Pixel checks against small reference PNG files, and raw access to what
// a PNG file holds.
//
// matchesGolden compares 0xAARRGGBB pixels with the PNG at goldenPath, channel
// by channel within a tolerance. On a mismatch it writes the actual pixels
// and a difference image (grey copy of the reference, differing pixels in
// red, brighter for larger differences) into outputDir and reports where the
// first difference is. With the environment variable TAVRO_UPDATE_GOLDENS=1
// the reference is written instead and the check fails, so that every new or
// changed reference is looked at before it is committed.

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace golden {

struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb;  // row after row
  uint32_t at(int x, int y) const { return argb[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
};

// What a PNG file holds, without the readers' transformations.
struct RawPng {
  bool ok = false;
  png_uint_32 width = 0, height = 0;
  int depth = 0, colorType = 0;
  int paletteSize = 0;
  std::vector<png_color> palette;
  std::vector<png_byte> trns;
  std::vector<std::vector<png_byte>> rows;
};

// libpng reports a fault by a long jump back to this frame alone; the file
// stays the caller's, opened and closed once, outside the jump's reach.
inline bool readRawFrom(FILE* f, RawPng& out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, f);
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  out.width = png_get_image_width(png, info);
  out.height = png_get_image_height(png, info);
  out.depth = png_get_bit_depth(png, info);
  out.colorType = png_get_color_type(png, info);
  png_colorp palette = nullptr;
  if (png_get_PLTE(png, info, &palette, &out.paletteSize)) out.palette.assign(palette, palette + out.paletteSize);
  png_bytep trans = nullptr;
  int numTrans = 0;
  if (png_get_tRNS(png, info, &trans, &numTrans, nullptr) && trans) out.trns.assign(trans, trans + numTrans);
  png_bytepp rows = png_get_rows(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  for (png_uint_32 y = 0; y < out.height; ++y) out.rows.emplace_back(rows[y], rows[y] + rowBytes);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

inline RawPng readRaw(const std::string& path) {
  RawPng out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  const bool read = readRawFrom(f, out);
  std::fclose(f);
  if (!read) return RawPng();
  out.ok = true;
  return out;
}

// An 8-bit file of the colour type from raw row bytes; palette and tRNS as
// given.
inline bool writeRaw(const std::string& path, png_uint_32 w, png_uint_32 h, int colorType,
                     std::vector<std::vector<png_byte>> rows, const std::vector<png_color>& palette = {},
                     const std::vector<png_byte>& trns = {}) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, 8, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (!trns.empty()) png_set_tRNS(png, info, trns.data(), static_cast<int>(trns.size()), nullptr);
  std::vector<png_bytep> pointers;
  for (auto& r : rows) pointers.push_back(r.data());
  png_set_rows(png, info, pointers.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

// An 8-bit RGBA file of the pixels; makes the folder when needed.
inline bool writePng(const std::string& path, const Pixels& p) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::vector<std::vector<png_byte>> rows(static_cast<size_t>(p.height),
                                          std::vector<png_byte>(static_cast<size_t>(p.width) * 4));
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const uint32_t c = p.at(x, y);
      png_byte* d = rows[y].data() + x * 4;
      d[0] = static_cast<png_byte>(c >> 16);
      d[1] = static_cast<png_byte>(c >> 8);
      d[2] = static_cast<png_byte>(c);
      d[3] = static_cast<png_byte>(c >> 24);
    }
  return writeRaw(path, static_cast<png_uint_32>(p.width), static_cast<png_uint_32>(p.height),
                  PNG_COLOR_TYPE_RGB_ALPHA, std::move(rows));
}

// False when the file is missing or is not an 8-bit RGBA PNG.
inline bool readPng(const std::string& path, Pixels& out) {
  const RawPng raw = readRaw(path);
  if (!raw.ok || raw.depth != 8 || raw.colorType != PNG_COLOR_TYPE_RGB_ALPHA) return false;
  out.width = static_cast<int>(raw.width);
  out.height = static_cast<int>(raw.height);
  out.argb.assign(static_cast<size_t>(out.width) * out.height, 0);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      const png_byte* s = raw.rows[y].data() + x * 4;
      out.argb[static_cast<size_t>(y) * out.width + x] = static_cast<uint32_t>(s[3]) << 24 |
                                                         static_cast<uint32_t>(s[0]) << 16 |
                                                         static_cast<uint32_t>(s[1]) << 8 | s[2];
    }
  return true;
}

inline int channelDifference(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int d = std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    worst = std::max(worst, d);
  }
  return worst;
}

// Copies a width x height block of rows that are stride words apart.
inline Pixels copyPixels(const uint32_t* pixels, int width, int height, int stride) {
  Pixels p;
  p.width = width;
  p.height = height;
  p.argb.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    std::copy(pixels + static_cast<size_t>(y) * stride, pixels + static_cast<size_t>(y) * stride + width,
              p.argb.begin() + static_cast<std::ptrdiff_t>(y) * width);
  return p;
}

inline ::testing::AssertionResult matchesGolden(const std::string& goldenPath, const std::string& outputDir,
                                                const Pixels& actual, int tolerance) {
  const std::string stem = std::filesystem::path(goldenPath).stem().string();
  // The test programs name these folders relative to their own: the messages
  // give the full paths.
  const std::string golden = std::filesystem::absolute(goldenPath).lexically_normal().string();
  const std::string output = std::filesystem::absolute(outputDir).lexically_normal().string();
  const char* update = std::getenv("TAVRO_UPDATE_GOLDENS");
  if (update && std::string(update) == "1") {
    if (!writePng(goldenPath, actual)) return ::testing::AssertionFailure() << "cannot write " << golden;
    return ::testing::AssertionFailure() << "wrote the reference " << golden << "; look at it, then run again";
  }
  Pixels expected;
  if (!readPng(goldenPath, expected)) {
    writePng(outputDir + "/" + stem + ".actual.png", actual);
    return ::testing::AssertionFailure() << "no reference " << golden << " (actual written to " << output
                                         << "; TAVRO_UPDATE_GOLDENS=1 writes the reference)";
  }
  if (expected.width != actual.width || expected.height != actual.height) {
    writePng(outputDir + "/" + stem + ".actual.png", actual);
    return ::testing::AssertionFailure() << "size " << actual.width << "x" << actual.height << ", reference "
                                         << expected.width << "x" << expected.height;
  }
  int count = 0, worst = 0, firstX = -1, firstY = -1;
  Pixels diff = expected;
  for (int y = 0; y < actual.height; ++y)
    for (int x = 0; x < actual.width; ++x) {
      const uint32_t e = expected.at(x, y);
      const int d = channelDifference(e, actual.at(x, y));
      const uint32_t grey = ((e >> 16 & 0xFF) + (e >> 8 & 0xFF) + (e & 0xFF)) / 12;
      uint32_t& out = diff.argb[static_cast<size_t>(y) * diff.width + x];
      out = 0xFF000000u | grey << 16 | grey << 8 | grey;
      if (d <= tolerance) continue;
      out = 0xFF000000u | static_cast<uint32_t>(std::min(255, 128 + d)) << 16;
      if (count++ == 0) {
        firstX = x;
        firstY = y;
      }
      worst = std::max(worst, d);
    }
  if (count == 0) return ::testing::AssertionSuccess();
  writePng(outputDir + "/" + stem + ".actual.png", actual);
  writePng(outputDir + "/" + stem + ".diff.png", diff);
  std::ostringstream where;
  where << std::hex << "0x" << actual.at(firstX, firstY) << ", reference 0x" << expected.at(firstX, firstY);
  return ::testing::AssertionFailure() << count << " pixels differ by more than " << tolerance << " (at most " << worst
                                       << "); first at (" << firstX << ", " << firstY << "): " << where.str()
                                       << "; actual and difference written to " << output;
}

}  // namespace golden
