#pragma once

// Raw libpng access for the image tests: what a file holds, without the
// readers' transformations, and small hand-made files.

#include <png.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TsBase/Util/ResourceManager.h"

namespace UI {
namespace testing_png {

struct RawPng {
  bool ok = false;
  png_uint_32 width = 0, height = 0;
  int depth = 0, colorType = 0;
  int paletteSize = 0;
  std::vector<png_color> palette;
  std::vector<png_byte> trns;
  std::vector<std::vector<png_byte>> rows;
};

inline RawPng readRaw(const std::string& path) {
  RawPng out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return RawPng();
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
  out.ok = true;
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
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
  std::fclose(f);
  return true;
}

inline std::vector<unsigned char> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh folder under the temporary folder, removed with its files.
struct TempFolder {
  std::string path;
  TempFolder() {
    char pattern[] = "/tmp/tavro-gfx-XXXXXX";
    const char* made = mkdtemp(pattern);
    path = made ? made : "/tmp";
  }
  ~TempFolder() {
    std::error_code error;
    if (path.rfind("/tmp/tavro-gfx-", 0) == 0) std::filesystem::remove_all(path, error);
  }
  std::string file(const std::string& name) const { return path + "/" + name; }
};

// Serves files of a temporary folder as resources (the resource manager's
// override folder) and restores the previous override afterwards.
struct ResourceFolder {
  TempFolder dir;
  checked_value<Util::FolderPath> previous;
  ResourceFolder() {
    previous = Util::ResourceManager::GetInstance().GetOverrideFolder();
    std::filesystem::create_directories(dir.path + "/UI/png");
    Util::ResourceManager::GetInstance().SetOverrideFolder(Util::FolderPath(String(dir.path + "/")));
  }
  ~ResourceFolder() { Util::ResourceManager::GetInstance().SetOverrideFolder(previous); }
  std::string file(const std::string& name) const { return dir.path + "/UI/png/" + name; }
};

}  // namespace testing_png
}  // namespace UI
