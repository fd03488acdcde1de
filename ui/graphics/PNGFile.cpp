/*
 * Reads PNG images into float colour planes and writes such planes back as PNG, on request
 * searching for the settings that give the smallest file. Reading goes through decode, which runs
 * libpng in guarded stages and hands the rows to a visitor that sizes and fills the bitmap. For
 * writing, encode turns the planes into byte rows, encodeFile compresses them in memory, and
 * directWrite puts the result on disk. The search in writeFile repeats encodeFile with varied
 * options and calls directWrite once at the end. Samples lie on a scale of 0 to 255 in the planes.
 */
#include "ui/graphics/PNGFile.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "TsBase/Util/Path.h"
#include "TsBase/Util/SafeFileWrite.h"

namespace UI {
namespace PNG {

Bitmap::Bitmap(unsigned int w, unsigned int h) { setSize(w, h, false); }

Bitmap::~Bitmap() = default;

namespace {

// Each plane is one block with a pointer per row: at width 3, row 2 starts at sample 6. The row
// pointers are rebuilt after the resize because it may move the block. Old samples are not
// cleared; only added ones start at zero.
void resizePlane(std::vector<float>& plane, std::vector<float*>& rows, uint32_t w, uint32_t h) {
  plane.resize(static_cast<size_t>(w) * h, 0.0f);
  rows.resize(h);
  for (uint32_t y = 0; y < h; ++y) rows[y] = plane.data() + static_cast<size_t>(y) * w;
}

}  // namespace

void Bitmap::setSize(unsigned int w, unsigned int h, bool withAlpha) {
  // An unchanged shape keeps its samples and row pointers. The redRows test still lets the planes
  // be built when the size is already set but nothing is allocated.
  if (w == width && h == height && withAlpha == hasAlpha() && (w == 0 || h == 0 || !redRows.empty())) return;
  width = w;
  height = h;
  // With either side zero there are no planes and no rows, though width and height keep the given
  // values.
  if (w == 0 || h == 0) {
    red.clear(), green.clear(), blue.clear(), alpha.clear();
    redRows.clear(), greenRows.clear(), blueRows.clear(), alphaRows.clear();
    return;
  }
  resizePlane(red, redRows, w, h);
  resizePlane(green, greenRows, w, h);
  resizePlane(blue, blueRows, w, h);
  if (withAlpha) {
    resizePlane(alpha, alphaRows, w, h);
  } else {
    alpha.clear();
    alphaRows.clear();
  }
}

namespace {

// libpng requires that an error handler does not return, so this jumps back to the setjmp of the
// stage that is running. The message is dropped.
void errorHandler(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void warningHandler(png_structp, png_const_charp) {}

// Each stage runs the calls that may fail; nothing with a destructor lives
// in these frames.
bool readStage(png_structp png, png_infop info, int transforms) {
  // setjmp gives zero when first called and 1 when errorHandler jumps back. Each stage sets its
  // own target, because a target is no longer usable once the function that set it has returned.
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_png(png, info, transforms, nullptr);
  return true;
}

bool headerStage(png_structp png, png_infop info, png_uint_32* w, png_uint_32* h, int* depth, int* colorType) {
  if (setjmp(png_jmpbuf(png))) return false;
  int interlace = 0, compression = 0, filter = 0;
  return png_get_IHDR(png, info, w, h, depth, colorType, &interlace, &compression, &filter) != 0;
}

// Asked after the read, when libpng's info describes the transformed rows. An expanded palette
// image therefore arrives as RGB, or as RGB with alpha if it had transparency.
unsigned channelsOf(int colorType) {
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
      return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return 4;
    default:
      return 3;
  }
}

// The image's samples into the bitmap's planes; alpha only when the bitmap
// has an alpha plane.
void copyRows(const DecodedRows& image, Bitmap& bitmap) {
  // The loops below take one byte per sample, so any other depth is left alone. Rows can be null
  // after a failed stage in a tolerant read; the bitmap then keeps what setSize left in it.
  if (!image.rows || image.depth != 8) return;
  for (uint32_t y = 0; y < image.height; ++y) {
    const uint8_t* in = image.rows[y];
    if (!in) continue;
    for (uint32_t x = 0; x < image.width; ++x) {
      switch (image.channels) {
        case 1:
          bitmap.redRows[y][x] = bitmap.greenRows[y][x] = bitmap.blueRows[y][x] = in[x];
          break;
        case 2:
          bitmap.redRows[y][x] = bitmap.greenRows[y][x] = bitmap.blueRows[y][x] = in[2 * x];
          if (bitmap.hasAlpha()) bitmap.alphaRows[y][x] = in[2 * x + 1];
          break;
        case 4:
          bitmap.redRows[y][x] = in[4 * x];
          bitmap.greenRows[y][x] = in[4 * x + 1];
          bitmap.blueRows[y][x] = in[4 * x + 2];
          if (bitmap.hasAlpha()) bitmap.alphaRows[y][x] = in[4 * x + 3];
          break;
        default:
          bitmap.redRows[y][x] = in[3 * x];
          bitmap.greenRows[y][x] = in[3 * x + 1];
          bitmap.blueRows[y][x] = in[3 * x + 2];
          break;
      }
    }
  }
}

// The read structures of one image, freed with the object.
struct ReadStructures {
  // The order of these members matters: they are initialised from top to bottom, and both info
  // structures are created from png.
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, errorHandler, warningHandler);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  png_infop endInfo = png ? png_create_info_struct(png) : nullptr;
  ReadStructures() = default;
  ReadStructures(const ReadStructures&) = delete;
  ReadStructures& operator=(const ReadStructures&) = delete;
  ~ReadStructures() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, endInfo ? &endInfo : nullptr);
  }
  bool valid() const { return png && info && endInfo; }
};

// Reads one image from the source that setUp installs and hands its rows to
// visit. A tolerant read goes on to the visitor after a failed stage.
int decode(const std::function<void(png_structp)>& setUp, int transforms, bool tolerant, const RowsVisitor& visit) {
  ReadStructures read;
  if (!read.valid()) return NotPNG;
  // The source has to be in place first, since png_read_png starts reading at once.
  setUp(read.png);
  if (!readStage(read.png, read.info, transforms) && !tolerant) return NotPNG;
  png_uint_32 w = 0, h = 0;
  int depth = 0, colorType = 0;
  if (!headerStage(read.png, read.info, &w, &h, &depth, &colorType) && !tolerant) return NotPNG;
  DecodedRows image;
  image.width = w;
  image.height = h;
  image.depth = depth;
  image.channels = channelsOf(colorType);
  // The rows belong to libpng and are freed with read when this function returns, so a visitor has
  // to copy what it wants to keep.
  image.rows = png_get_rows(read.png, read.info);
  return visit(image);
}

// position never passes size, because memoryRead moves it only after checking what is left.
struct MemorySource {
  const uint8_t* data;
  size_t size;
  size_t position;
};

void memoryRead(png_structp png, png_bytep out, png_size_t count) {
  auto* src = static_cast<MemorySource*>(png_get_io_ptr(png));
  // Comparing with the remainder avoids a sum that could overflow. At position 90 of 100, a
  // request for 16 bytes finds 10 left and fails. png_error does not return, so the copy is not
  // reached.
  if (!src || src->size - src->position < count) png_error(png, "read past the end of the data");
  std::memcpy(out, src->data + src->position, count);
  src->position += count;
}

}  // namespace

// CannotOpen means a null path or a file that does not open; a wrong signature or a failed decode
// gives NotPNG.
int readFile(const char* path, Bitmap& bitmap, bool tolerant) {
  FILE* file = path ? std::fopen(path, "rb") : nullptr;
  if (!file) return CannotOpen;
  png_byte signature[8];
  int result = NotPNG;
  if (std::fread(signature, 1, 8, file) == 8 && png_sig_cmp(signature, 0, 8) == 0) {
    const auto setUp = [file](png_structp png) {
      png_init_io(png, file);
      // The signature check has already consumed eight bytes. Without this call libpng would look
      // for the signature in the bytes that follow it.
      png_set_sig_bytes(png, 8);
    };
    // The two transforms cut 16-bit samples to 8 and widen palettes and low-depth grey to 8, which
    // is the only depth copyRows accepts.
    result = decode(setUp, PNG_TRANSFORM_STRIP_16 | PNG_TRANSFORM_EXPAND, tolerant, [&](const DecodedRows& image) {
      // A tolerant read can get here without a header. Refusing a zero size leaves the bitmap as
      // the caller passed it.
      if (image.width == 0 || image.height == 0) return int(NotPNG);
      bitmap.setSize(image.width, image.height, image.channels == 2 || image.channels == 4);
      copyRows(image, bitmap);
      return int(Success);
    });
  }
  std::fclose(file);
  return result;
}

int decodeMemory(const void* data, size_t size, bool stripAlpha, const RowsVisitor& visit) {
  if (!data || size < 8 || png_sig_cmp(static_cast<png_const_bytep>(data), 0, 8) != 0) return NotPNG;
  // Starts at 0, unlike readFile: the check above only looked at the signature, so libpng still
  // reads it itself. The source may live on this frame because decoding ends before the return.
  MemorySource source{static_cast<const uint8_t*>(data), size, 0};
  const auto setUp = [&source](png_structp png) { png_set_read_fn(png, &source, memoryRead); };
  const int transforms = PNG_TRANSFORM_STRIP_16 | PNG_TRANSFORM_EXPAND | (stripAlpha ? PNG_TRANSFORM_STRIP_ALPHA : 0);
  return decode(setUp, transforms, false, visit);
}

// Alpha is dropped, not blended, so a transparent pixel keeps the colour stored under it.
int readMemory(const void* data, size_t size, Bitmap& bitmap) {
  return decodeMemory(data, size, true, [&bitmap](const DecodedRows& image) {
    bitmap.setSize(image.width, image.height, false);
    copyRows(image, bitmap);
    return int(Success);
  });
}

namespace {

// Rounds before clamping: 300 gives 255 and -4 gives 0. In the default rounding mode halves go to
// the even neighbour, so 2.5 becomes 2.
inline uint8_t toByte(float v) {
  const float r = std::nearbyint(v);
  return static_cast<uint8_t>(std::clamp(r, 0.0f, 255.0f));
}

// Scales by 256, so 127.5 becomes 32640 and 255 becomes 65280. Larger results stop at 65535.
inline uint16_t toWord(float v) {
  const float r = std::nearbyint(v * 256.0f);
  return static_cast<uint16_t>(std::clamp(r, 0.0f, 65535.0f));
}

// Values 0 to 5 select a filter choice; anything else is taken as a ready libpng mask. libpng's
// masks all lie above 5, so the two uses cannot collide, and writeFile relies on this to pass two
// filters combined.
int filterMask(int filter) {
  static const int masks[6] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH,
                               PNG_ALL_FILTERS};
  if (filter >= 0 && filter <= 5) return masks[filter];
  return filter;
}

// Palette rows hold one index per byte whatever the depth, and libpng packs them while writing.
// 16-bit rows hold two bytes per sample. transparentEntry says that palette entry 0 is the
// transparent one.
struct Encoded {
  std::vector<std::vector<png_byte>> rows;
  int colorType = PNG_COLOR_TYPE_RGB;
  int depth = 8;
  std::vector<png_color> palette;
  bool transparentEntry = false;
};

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// Palette encoding; false when the image cannot use one. Fully transparent
// pixels take the fill colour in the encoding only: the bitmap stays as it is.
bool encodePalette(const Bitmap& bitmap, bool transparency, bool sortPalette, Encoded& out) {
  const uint32_t w = bitmap.width, h = bitmap.height;
  Rgb fill{255, 255, 255};
  if (transparency) {
    // Only one palette entry is written as transparent, so alpha has to be fully on or off. A
    // single pixel with alpha 128 rules the palette out.
    for (float a : bitmap.alpha)
      if (a != 0.0f && a != 255.0f) return false;
    // The first visible pixel lends its colour to the hidden ones, so colours under transparent
    // pixels take up no entries. A wholly transparent image uses white.
    for (size_t i = 0; i < bitmap.alpha.size(); ++i)
      if (bitmap.alpha[i] != 0.0f) {
        fill = Rgb{toByte(bitmap.red[i]), toByte(bitmap.green[i]), toByte(bitmap.blue[i])};
        break;
      }
  }
  auto colourAt = [&](size_t i) {
    if (transparency && bitmap.alpha[i] == 0.0f) return fill;
    return Rgb{toByte(bitmap.red[i]), toByte(bitmap.green[i]), toByte(bitmap.blue[i])};
  };
  std::vector<Rgb> entries;
  std::vector<int> index(static_cast<size_t>(w) * h);
  auto findIndex = [&](size_t i, int left, const Rgb& c) -> int {
    // Neighbouring pixels often share a colour, so the entry used to the left is tried before the
    // linear search.
    if (left >= 0 && left < static_cast<int>(entries.size()) && entries[left] == c) return left;
    for (size_t k = 0; k < entries.size(); ++k)
      if (entries[k] == c) return static_cast<int>(k);
    (void)i;
    return -1;
  };
  for (uint32_t y = 0; y < h; ++y) {
    int left = 0;
    for (uint32_t x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(y) * w + x;
      const Rgb c = colourAt(i);
      int k = findIndex(i, x == 0 ? 0 : left, c);
      if (k < 0) {
        // A PNG palette holds at most 256 entries, so the 257th colour ends the attempt.
        if (entries.size() >= 256) return false;
        entries.push_back(c);
        k = static_cast<int>(entries.size()) - 1;
      }
      index[i] = k;
      left = k;
    }
  }
  size_t first = 0;
  if (transparency) {
    // Looks for a shade of pure red that no entry uses, to tell the transparent entry from the
    // opaque ones. If {0, 0, 0} is taken and {1, 0, 0} is free, the latter is used. If all 256 are
    // taken, the size check below refuses the palette.
    int red = 255;
    for (int c = 0; c < 256; ++c) {
      const Rgb probe{static_cast<uint8_t>(c), 0, 0};
      if (std::find(entries.begin(), entries.end(), probe) == entries.end()) {
        red = c;
        break;
      }
    }
    if (entries.size() + 1 > 256) return false;
    entries.insert(entries.begin(), Rgb{static_cast<uint8_t>(red), 0, 0});
    // Inserting at the front moved each colour up by one, so index 3 becomes 4, while transparent
    // pixels all point to entry 0.
    for (size_t i = 0; i < index.size(); ++i) index[i] = bitmap.alpha[i] == 0.0f ? 0 : index[i] + 1;
    // Keeps entry 0 out of the sort: writeStage supplies a single transparency value, and that
    // applies to the first entry.
    first = 1;
  }
  if (sortPalette) {
    auto luminance = [](const Rgb& c) {
      return 0.299f * static_cast<float>(c.r) + 0.587f * static_cast<float>(c.g) + 0.114f * static_cast<float>(c.b);
    };
    // A stable sort leaves colours of equal brightness in the order they first appeared, so the
    // same image gives the same palette.
    std::stable_sort(entries.begin() + static_cast<std::ptrdiff_t>(first), entries.end(),
                     [&](const Rgb& a, const Rgb& b) { return luminance(a) < luminance(b); });
    // Sorting moved the entries, so the old indices no longer fit and each is looked up again by
    // colour.
    for (uint32_t y = 0; y < h; ++y) {
      int left = 0;
      for (uint32_t x = 0; x < w; ++x) {
        const size_t i = static_cast<size_t>(y) * w + x;
        if (transparency && bitmap.alpha[i] == 0.0f) {
          index[i] = 0;
        } else {
          const Rgb c = colourAt(i);
          int k = -1;
          // An opaque pixel may not take entry 0 while that entry is the transparent one.
          if (left < static_cast<int>(entries.size()) && entries[left] == c && !(transparency && left == 0)) k = left;
          for (size_t e = first; k < 0 && e < entries.size(); ++e)
            if (entries[e] == c) k = static_cast<int>(e);
          index[i] = k < 0 ? 0 : k;
        }
        left = index[i];
      }
    }
  }
  const size_t n = entries.size();
  // PNG allows palette depths of 1, 2, 4 and 8 bits only, so five colours already need 4 bits and
  // seventeen need 8.
  out.depth = n <= 2 ? 1 : (n <= 4 ? 2 : (n <= 16 ? 4 : 8));
  out.colorType = PNG_COLOR_TYPE_PALETTE;
  out.palette.clear();
  for (const Rgb& c : entries) out.palette.push_back(png_color{c.r, c.g, c.b});
  out.transparentEntry = transparency;
  out.rows.assign(h, std::vector<png_byte>(w));
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) out.rows[y][x] = static_cast<png_byte>(index[static_cast<size_t>(y) * w + x]);
  return true;
}

void encode(const Bitmap& bitmap, bool sixteenBit, const WriteOptions& options, Encoded& out) {
  const uint32_t w = bitmap.width, h = bitmap.height;
  // This form is plain RGB: the alpha plane and the palette option play no part.
  if (sixteenBit) {
    out.depth = 16;
    out.colorType = PNG_COLOR_TYPE_RGB;
    out.rows.assign(h, std::vector<png_byte>(static_cast<size_t>(w) * 6));
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        const size_t i = static_cast<size_t>(y) * w + x;
        const float samples[3] = {bitmap.red[i], bitmap.green[i], bitmap.blue[i]};
        for (int c = 0; c < 3; ++c) {
          const uint16_t v = toWord(samples[c]);
          // PNG stores 16-bit samples with the high byte first: 0x7F80 is written as 7F, then 80.
          out.rows[y][6 * x + 2 * c] = static_cast<png_byte>(v >> 8);
          out.rows[y][6 * x + 2 * c + 1] = static_cast<png_byte>(v & 0xFF);
        }
      }
    return;
  }
  // An alpha plane that is 255 throughout carries nothing, so the image is then written without
  // alpha.
  bool transparency = false;
  if (bitmap.hasAlpha())
    for (float a : bitmap.alpha)
      if (a != 255.0f) {
        transparency = true;
        break;
      }
  // encodePalette touches out only after its last chance to refuse, so the true-colour path below
  // starts from an unchanged object.
  if (options.allowPalette && encodePalette(bitmap, transparency, options.sortPalette != 0, out)) return;
  out.depth = 8;
  out.palette.clear();
  out.transparentEntry = false;
  const int channels = transparency ? 4 : 3;
  out.colorType = transparency ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
  out.rows.assign(h, std::vector<png_byte>(static_cast<size_t>(w) * channels));
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      png_byte* p = &out.rows[y][static_cast<size_t>(x) * channels];
      p[0] = toByte(bitmap.red[static_cast<size_t>(y) * w + x]);
      p[1] = toByte(bitmap.green[static_cast<size_t>(y) * w + x]);
      p[2] = toByte(bitmap.blue[static_cast<size_t>(y) * w + x]);
      if (transparency) p[3] = toByte(bitmap.alpha[static_cast<size_t>(y) * w + x]);
    }
}

// The encoded file collects in memory; a failed allocation is noted and
// checked afterwards, since nothing may be thrown through libpng.
struct MemorySink {
  std::vector<uint8_t> bytes;
  bool failed = false;
};

void writeToSink(png_structp png, png_bytep data, png_size_t size) {
  auto* sink = static_cast<MemorySink*>(png_get_io_ptr(png));
  // After a failure the remaining data is dropped while libpng runs on to the end. encodeFile
  // looks at the flag afterwards.
  if (sink->failed) return;
  try {
    sink->bytes.insert(sink->bytes.end(), data, data + size);
  } catch (...) {
    sink->failed = true;
  }
}

// Memory needs no flushing, but a function has to be given: with null, libpng would use its own
// flush, which treats the io pointer as a FILE.
void flushSink(png_structp) {}

// Holds plain pointers and values only, so writeStage can be left by a jump with no destructor
// skipped. The caller owns all it points to and keeps it alive during the call.
struct WriteJob {
  png_structp png;
  png_infop info;
  MemorySink* sink;
  Encoded* encoded;
  std::vector<png_bytep>* rowPointers;
  uint32_t width, height;
  const WriteOptions* options;
};

bool writeStage(WriteJob* job) {
  if (setjmp(png_jmpbuf(job->png))) return false;
  // The header goes first, because libpng checks the palette against the colour type and depth set
  // here.
  png_set_IHDR(job->png, job->info, job->width, job->height, job->encoded->depth, job->encoded->colorType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (job->encoded->colorType == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(job->png, job->info, job->encoded->palette.data(), static_cast<int>(job->encoded->palette.size()));
    if (job->encoded->transparentEntry) {
      // One value of zero makes entry 0 fully transparent; entries without a value are opaque.
      png_byte zero = 0;
      png_set_tRNS(job->png, job->info, &zero, 1, nullptr);
    }
  }
  png_set_write_fn(job->png, job->sink, writeToSink, flushSink);
  png_set_rows(job->png, job->info, job->rowPointers->data());
  png_set_filter(job->png, 0, filterMask(job->options->filter));
  static const int strategies[3] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_RLE};
  const int s = job->options->strategy;
  // An index outside 0 to 2 falls back to the default strategy instead of reading past the table.
  png_set_compression_strategy(job->png, (s >= 0 && s <= 2) ? strategies[s] : Z_DEFAULT_STRATEGY);
  png_set_compression_level(job->png, 9);
  // zlib accepts memory levels 1 to 9 only.
  png_set_compression_mem_level(job->png, std::clamp(job->options->memLevel, 1, 9));
  // The packing transform squeezes the one-byte indices to the real depth; at 2 bits, four pixels
  // share a byte.
  png_write_png(job->png, job->info, PNG_TRANSFORM_PACKING, nullptr);
  return true;
}

// The whole file in memory; Success or NotPNG.
int encodeFile(const Bitmap& bitmap, bool sixteenBit, const WriteOptions& options, std::vector<uint8_t>& file) {
  // Cleared first, so a failure returns an empty vector and not the previous result.
  file.clear();
  if (bitmap.width == 0 || bitmap.height == 0) return NotPNG;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, errorHandler, warningHandler);
  if (!png) return NotPNG;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return NotPNG;
  }
  Encoded encoded;
  encode(bitmap, sixteenBit, options, encoded);
  std::vector<png_bytep> rowPointers;
  // These point into encoded.rows, which must not change until writeStage has returned.
  for (auto& row : encoded.rows) rowPointers.push_back(row.data());
  MemorySink sink;
  WriteJob job{png, info, &sink, &encoded, &rowPointers, bitmap.width, bitmap.height, &options};
  // Both tests are needed, because libpng is not told when the sink runs out of memory.
  const bool ok = writeStage(&job) && !sink.failed;
  png_destroy_write_struct(&png, &info);
  if (!ok) return NotPNG;
  file = std::move(sink.bytes);
  return Success;
}

// The target is written once, through a temporary file and a rename: a
// failed write leaves an earlier file whole.
int directWrite(const String& path, const Bitmap& bitmap, bool sixteenBit, const WriteOptions& options) {
  if (path.IsEmpty()) return CannotOpen;
  std::vector<uint8_t> file;
  // Encoding finishes before the path is touched, so an image that cannot be encoded does not
  // disturb an existing file.
  const int result = encodeFile(bitmap, sixteenBit, options, file);
  if (result != Success) return result;
  return Util::SafeFileWrite::WriteBytes(Util::FilePath(path), file) ? Success : CannotOpen;
}

}  // namespace

int writeFile(const String& path, const Bitmap& bitmap, bool sixteenBit, bool optimise, ProgressCallback callback,
              void* context, const WriteOptions& options) {
  // The optimising search below is greedy: each stage keeps the best setting found so far and
  // varies one more, instead of trying all combinations. A false return from the callback cancels
  // it.
  if (!optimise) return directWrite(path, bitmap, sixteenBit, options);

  // Trials are encoded in memory; only the final write touches the disk, so
  // a cancel leaves the path as it was.
  auto report = [&](int n) { return !callback || callback(context, static_cast<float>(n) * 100.0f / 37.0f); };
  std::vector<uint8_t> scratch;
  auto trial = [&](const WriteOptions& o) -> uint64_t {
    // A failed trial counts as a very large file. best starts at the same value, so if all the
    // trials fail, the settings chosen in advance stay.
    if (encodeFile(bitmap, sixteenBit, o, scratch) != Success) return 1000000000ull;
    return scratch.size();
  };

  WriteOptions chosen = options;
  chosen.filter = 5;
  chosen.strategy = 0;
  uint64_t best = 1000000000ull;
  uint64_t sizes[18];
  for (int t = 0; t < 18; ++t) {
    if (!report(t)) return Cancelled;
    WriteOptions o = options;
    // The 18 rounds pair six filters with three strategies: t = 10 is filter 4 with strategy 1.
    // Its size lands at strategy * 6 + filter, where the filter stage looks it up again.
    o.filter = t % 6;
    o.strategy = t / 6;
    sizes[t] = trial(o);
    if (sizes[t] < best) {
      best = sizes[t];
      chosen.filter = o.filter;
      chosen.strategy = o.strategy;
    }
  }
  {
    // A palette costs up to 768 bytes for 256 entries, so a small image can come out smaller
    // without one.
    WriteOptions o = chosen;
    o.allowPalette = 0;
    const uint64_t size = trial(o);
    if (size < best) {
      best = size;
      chosen.allowPalette = 0;
    } else {
      chosen.allowPalette = 1;
    }
    if (!report(18)) return Cancelled;
  }
  // Applies when a single filter from 1 to 4 won. It is paired with the runner-up under the same
  // strategy, which lets libpng choose between the two for each row.
  if (chosen.filter >= 1 && chosen.filter <= 4) {
    int other = 5;
    uint64_t otherSize = 1000000000ull;
    for (int f = 1; f <= 4; ++f) {
      if (f == chosen.filter) continue;
      const uint64_t size = sizes[chosen.strategy * 6 + f];
      if (size < otherSize) {
        otherSize = size;
        other = f;
      }
    }
    WriteOptions o = chosen;
    o.filter = filterMask(chosen.filter) | filterMask(other);
    const uint64_t size = trial(o);
    if (size < best) {
      best = size;
      // From here the filter may be a mask instead of a number from 0 to 5; filterMask passes it
      // through unchanged.
      chosen.filter = o.filter;
    }
  }
  if (!report(19)) return Cancelled;
  {
    WriteOptions o = chosen;
    // The order of the palette changes the index bytes and so how well they compress. Where no
    // palette is in use the size stays equal, and the strict comparison keeps the setting.
    o.sortPalette = chosen.sortPalette ? 0 : 1;
    const uint64_t size = trial(o);
    if (size < best) {
      best = size;
      chosen.sortPalette = o.sortPalette;
    }
  }
  {
    const int strategy = chosen.strategy == 1 ? 0 : chosen.strategy;
    const int distances[7] = {4096, 5783, 8192, 11585, 16384, 23170, 32767};
    for (int i = 0; i < 7; ++i) {
      if (!report(20 + i)) return Cancelled;
      WriteOptions o = chosen;
      o.strategy = strategy;
      o.tooFar = distances[i];
      const uint64_t size = trial(o);
      if (size < best) {
        best = size;
        chosen.strategy = strategy;
        chosen.tooFar = distances[i];
      }
    }
  }
  for (int m = 1; m <= 8; ++m) {
    if (!report(26 + m)) return Cancelled;
    // The trials so far ran at the caller's level, so best already covers it. The others are worth
    // trying because the level affects where deflate ends its blocks, and a higher one is not
    // always smaller.
    if (m == options.memLevel) continue;
    WriteOptions o = chosen;
    o.memLevel = m;
    const uint64_t size = trial(o);
    if (size < best) {
      best = size;
      chosen.memLevel = m;
    }
  }
  if (!report(35)) return Cancelled;
  {
    WriteOptions o = chosen;
    o.goodLength = 1032, o.maxLazy = 458, o.niceLength = 458, o.maxChain = 8596;
    const uint64_t size = trial(o);
    if (size < best) {
      best = size;
      chosen = o;
    } else {
      chosen.goodLength = chosen.maxLazy = chosen.niceLength = chosen.maxChain = -1;
    }
  }
  if (!report(35)) return Cancelled;
  chosen.spare1 = options.spare1;
  chosen.spare2 = options.spare2;
  // The image is encoded once more here, since scratch holds the latest trial, which need not be
  // the winner.
  return directWrite(path, bitmap, sixteenBit, chosen);
}

}  // namespace PNG
}  // namespace UI
