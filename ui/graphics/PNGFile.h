#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "TsBase/Util/String.h"

namespace UI {
namespace PNG {

// An image as float planes on the 0..255 scale, row after row.
class Bitmap {
 public:
  Bitmap(unsigned int width = 0, unsigned int height = 0);
  virtual ~Bitmap();

  // Keeps the samples that existed at their positions; new ones are 0.
  void setSize(unsigned int width, unsigned int height, bool withAlpha);
  bool hasAlpha() const { return !alphaRows.empty(); }

  std::vector<float*> redRows, greenRows, blueRows, alphaRows;
  std::vector<float> red, green, blue, alpha;
  uint32_t width = 0;
  uint32_t height = 0;
};

struct WriteOptions {
  // 0 None, 1 Sub, 2 Up, 3 Average, 4 Paeth, 5 all; above 5 a filter mask.
  int32_t filter = 5;
  // 0 default, 1 filtered, 2 run-length.
  int32_t strategy = 0;
  int32_t tooFar = 4096;
  int32_t memLevel = 9;
  int32_t goodLength = -1;
  int32_t maxLazy = -1;
  int32_t niceLength = -1;
  int32_t maxChain = -1;
  uint8_t allowPalette = 0;
  uint8_t sortPalette = 0;
  uint8_t spare1 = 0;
  uint8_t spare2 = 0;
};

enum Result { Success = 0, CannotOpen = 1, NotPNG = 2, Cancelled = 3 };

// One decoded image: rows of width x channels samples of depth bits
// (channels 1 grey, 2 grey and alpha, 3 RGB, 4 RGB and alpha). The rows
// live only while the visitor runs; they may be null after a tolerant read
// that failed.
struct DecodedRows {
  uint32_t width = 0;
  uint32_t height = 0;
  unsigned channels = 0;
  int depth = 0;
  const uint8_t* const* rows = nullptr;
};
// Answers the result of the whole read.
typedef std::function<int(const DecodedRows&)> RowsVisitor;

// Decodes PNG bytes with palettes and low-depth grey expanded to 8 bits,
// transparency made alpha and 16-bit samples cut to 8; with stripAlpha the
// alpha channel is dropped. NotPNG when the bytes are no readable PNG.
int decodeMemory(const void* data, size_t size, bool stripAlpha, const RowsVisitor& visit);

// Progress in percent; false cancels.
typedef bool (*ProgressCallback)(void* context, float percent);

int readFile(const char* path, Bitmap& bitmap, bool tolerant);
int readMemory(const void* data, size_t size, Bitmap& bitmap);
// Writes the file through a temporary file and a rename, so the path holds
// either its earlier file or the whole new one. The optimising write searches
// filter, compression and palette settings for the smallest encoding in
// memory and writes the file once with them; a cancel writes nothing. The
// bitmap is not changed.
int writeFile(const String& path, const Bitmap& bitmap, bool sixteenBit, bool optimise, ProgressCallback callback,
              void* context, const WriteOptions& options);

}  // namespace PNG
}  // namespace UI
