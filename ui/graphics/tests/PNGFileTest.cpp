/*
 * Tests writing bitmaps of float samples to PNG files and reading them back. Most cases build a
 * Bitmap, write it into a TempFolder and inspect the result twice over: readRaw shows the depth,
 * colour type, palette and bytes that the file really holds, while readFile and readMemory show
 * what a caller gets back. Other cases follow the progress callback, cancelling, and how the
 * target file is replaced, which NameWatch observes through inotify.
 */
#include "ui/graphics/PNGFile.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "PNGTestSupport.h"

namespace UI {
namespace PNG {
namespace {

using testing_png::readRaw;
using testing_png::TempFolder;

// A file that can't be opened yields an empty vector, not an error.
std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Builds an image one pixel high whose colours differ in red alone. With alpha asked for, each
// pixel starts opaque, and tests then change single entries.
Bitmap rowOf(const std::vector<float>& reds, bool withAlpha = false) {
  Bitmap b;
  b.setSize(static_cast<unsigned>(reds.size()), 1, withAlpha);
  for (size_t i = 0; i < reds.size(); ++i) {
    b.red[i] = reds[i];
    b.green[i] = 0;
    b.blue[i] = 0;
    if (withAlpha) b.alpha[i] = 255;
  }
  return b;
}

TEST(PNGBitmap, SetSizeKeepsSamplesAndRowPointers) {
  Bitmap b(2, 2);
  EXPECT_FALSE(b.hasAlpha());
  // Index 3 is pixel (1, 1) of a bitmap two pixels wide. The width stays 2 when the height grows,
  // so the sample keeps both its index and its place.
  b.red[3] = 7;
  b.setSize(2, 3, true);
  EXPECT_TRUE(b.hasAlpha());
  EXPECT_EQ(b.red[3], 7);
  EXPECT_EQ(b.red.size(), 6u);
  // Row pointers have to follow the planes after a resize: row 2 starts at sample 2 * 2 = 4.
  EXPECT_EQ(b.redRows[2], b.red.data() + 4);
  // An alpha plane that is added later starts at zero, which is fully transparent, so a caller has
  // to fill it.
  EXPECT_EQ(b.alphaRows[1][1], 0.0f);
  // A zero width leaves no samples, and the row table is emptied as well although the height is 3.
  b.setSize(0, 3, true);
  EXPECT_TRUE(b.red.empty());
  EXPECT_TRUE(b.redRows.empty());
}

TEST(PNGWrite, SampleConversionRoundsTiesToEvenAndClamps) {
  TempFolder dir;
  // Ties go to the even neighbour, so 2.5 becomes 2 and 3.5 becomes 4, while 255.6 is held at 255
  // and -0.4 ends at 0. The reds lie three bytes apart in the RGB row.
  Bitmap b = rowOf({2.5f, 3.5f, 255.6f, -0.4f});
  ASSERT_EQ(writeFile(String(dir.file("eight.png")), b, false, false, nullptr, nullptr, WriteOptions()), Success);
  auto raw = readRaw(dir.file("eight.png"));
  ASSERT_TRUE(raw.ok);
  EXPECT_EQ(raw.colorType, PNG_COLOR_TYPE_RGB);
  EXPECT_EQ(raw.rows[0][0], 2);
  EXPECT_EQ(raw.rows[0][3], 4);
  EXPECT_EQ(raw.rows[0][6], 255);
  EXPECT_EQ(raw.rows[0][9], 0);

  // Samples stay on the 0 to 255 scale and are multiplied by 256 for 16 bits: 255 gives 65280, or
  // 0xFF00, and 300 would give 76800 and is held at 65535. The alpha plane is opaque throughout,
  // so the file has no alpha channel and a pixel takes six bytes.
  Bitmap wide = rowOf({255.0f, 300.0f, -2.0f}, true);
  ASSERT_EQ(writeFile(String(dir.file("sixteen.png")), wide, true, false, nullptr, nullptr, WriteOptions()), Success);
  auto raw16 = readRaw(dir.file("sixteen.png"));
  ASSERT_TRUE(raw16.ok);
  EXPECT_EQ(raw16.depth, 16);
  EXPECT_EQ(raw16.colorType, PNG_COLOR_TYPE_RGB);
  // PNG stores 16 bit samples with the high byte first.
  auto word = [&](int pixel) { return raw16.rows[0][6 * pixel] << 8 | raw16.rows[0][6 * pixel + 1]; };
  EXPECT_EQ(word(0), 0xFF00);
  EXPECT_EQ(word(1), 65535);
  EXPECT_EQ(word(2), 0);
}

TEST(PNGWrite, PaletteBitDepthFollowsTheColourCount) {
  TempFolder dir;
  WriteOptions palette;
  palette.allowPalette = 1;
  struct Case {
    int colours;
    int depth;
    int colorType;
  } cases[] = {{2, 1, PNG_COLOR_TYPE_PALETTE},  {3, 2, PNG_COLOR_TYPE_PALETTE},   {4, 2, PNG_COLOR_TYPE_PALETTE},
               {5, 4, PNG_COLOR_TYPE_PALETTE},  {16, 4, PNG_COLOR_TYPE_PALETTE},  {17, 8, PNG_COLOR_TYPE_PALETTE},
               {256, 8, PNG_COLOR_TYPE_PALETTE}, {257, 8, PNG_COLOR_TYPE_RGB}};
  // The depth is the smallest of 1, 2, 4 and 8 bits whose range holds all the colours, so the
  // cases sit on both sides of each step. One colour more than 256 switches to RGB.
  for (const Case& c : cases) {
    Bitmap b;
    b.setSize(static_cast<unsigned>(c.colours), 1, false);
    // Green takes over once red wraps: pixel 256 is (0, 1, 0) and stays distinct from pixel 0,
    // which makes the 257th colour.
    for (int i = 0; i < c.colours; ++i) b.red[i] = static_cast<float>(i % 256), b.green[i] = static_cast<float>(i / 256);
    const std::string path = dir.file("p" + std::to_string(c.colours) + ".png");
    ASSERT_EQ(writeFile(String(path), b, false, false, nullptr, nullptr, palette), Success);
    auto raw = readRaw(path);
    ASSERT_TRUE(raw.ok);
    EXPECT_EQ(raw.depth, c.depth) << c.colours;
    EXPECT_EQ(raw.colorType, c.colorType) << c.colours;
    EXPECT_TRUE(raw.trns.empty()) << c.colours;
    // Reading back gives the colours in order.
    Bitmap back;
    ASSERT_EQ(readFile(path.c_str(), back, false), Success);
    for (int i = 0; i < c.colours; ++i) ASSERT_EQ(back.red[i], static_cast<float>(i % 256)) << c.colours << " " << i;
  }
}

TEST(PNGWrite, TransparencyPicksAFreeEntryOrFallsBackToRGBA) {
  TempFolder dir;
  WriteOptions palette;
  palette.allowPalette = 1;
  // (0, 0, 0) is used, (1, 0, 0) is free.
  Bitmap b = rowOf({0.0f, 9.0f, 5.0f}, true);
  // Alpha 0 takes the colour 5 out of the opaque set, leaving 0 and 9.
  b.alpha[2] = 0;
  ASSERT_EQ(writeFile(String(dir.file("t.png")), b, false, false, nullptr, nullptr, palette), Success);
  auto raw = readRaw(dir.file("t.png"));
  ASSERT_TRUE(raw.ok);
  // Two opaque colours and the transparent entry need 2 bits a pixel, so the third pixel lies in
  // bits 3 and 2 of the first byte.
  ASSERT_EQ(raw.colorType, PNG_COLOR_TYPE_PALETTE);
  ASSERT_FALSE(raw.palette.empty());
  // The transparent entry gets a colour that no opaque pixel uses, as otherwise black pixels could
  // be taken for transparent ones.
  EXPECT_EQ(raw.palette[0].red, 1);
  EXPECT_EQ(raw.palette[0].green, 0);
  // A tRNS chunk may be shorter than the palette, and entries beyond it count as opaque. With the
  // transparent colour placed first, one byte is enough.
  ASSERT_EQ(raw.trns.size(), 1u);
  EXPECT_EQ(raw.trns[0], 0);
  // The transparent pixel is entry 0 in the file; the caller's planes keep
  // their colour.
  EXPECT_EQ((raw.rows[0][0] >> 2) & 3, 0);
  EXPECT_EQ(b.red, (std::vector<float>{0.0f, 9.0f, 5.0f}));

  // 256 opaque colours plus a transparent pixel need 257 entries.
  Bitmap many;
  many.setSize(257, 1, true);
  // The last pixel first gets red 0 and green 7 and is then changed to red 99 with alpha 0, so it
  // adds a transparent entry to the 256 opaque reds.
  for (int i = 0; i < 257; ++i) many.red[i] = static_cast<float>(i % 256), many.green[i] = i / 256 ? 7.0f : 0.0f,
                                many.alpha[i] = 255;
  many.red[256] = 99, many.alpha[256] = 0;
  ASSERT_EQ(writeFile(String(dir.file("many.png")), many, false, false, nullptr, nullptr, palette), Success);
  EXPECT_EQ(readRaw(dir.file("many.png")).colorType, PNG_COLOR_TYPE_RGB_ALPHA);
  EXPECT_EQ(many.red[256], 99.0f);

  Bitmap partial = rowOf({1.0f, 2.0f}, true);
  // An alpha between 0 and 255 can't be expressed by one fully transparent entry, so the file
  // becomes RGBA even though it has just two colours. Byte 7 is the alpha of the second pixel.
  partial.alpha[1] = 128;
  ASSERT_EQ(writeFile(String(dir.file("partial.png")), partial, false, false, nullptr, nullptr, palette), Success);
  auto rawPartial = readRaw(dir.file("partial.png"));
  EXPECT_EQ(rawPartial.colorType, PNG_COLOR_TYPE_RGB_ALPHA);
  EXPECT_EQ(rawPartial.rows[0][7], 128);

  Bitmap opaque = rowOf({1.0f, 2.0f}, true);
  ASSERT_EQ(writeFile(String(dir.file("opaque.png")), opaque, false, false, nullptr, nullptr, WriteOptions()), Success);
  auto rawOpaque = readRaw(dir.file("opaque.png"));
  EXPECT_EQ(rawOpaque.colorType, PNG_COLOR_TYPE_RGB);
  EXPECT_TRUE(rawOpaque.trns.empty());
}

TEST(PNGWrite, OptimisingWriteReportsProgressAndLeavesItsInputAlone) {
  TempFolder dir;
  Bitmap b;
  b.setSize(16, 16, true);
  for (size_t i = 0; i < b.red.size(); ++i) {
    // Seven red values mixed with a transparent pixel at every fifth index, so the writer has both
    // colours and transparency to arrange.
    b.red[i] = static_cast<float>(i % 7 * 30);
    b.alpha[i] = i % 5 ? 255.0f : 0.0f;
  }
  const std::vector<float> red = b.red, green = b.green, blue = b.blue, alpha = b.alpha;
  std::vector<float> reports;
  // Returning true lets the write go on; returning false cancels it.
  auto record = [](void* ctx, float percent) {
    static_cast<std::vector<float>*>(ctx)->push_back(percent);
    return true;
  };
  WriteOptions palette;
  palette.allowPalette = 1;
  const std::string path = dir.file("best.png");
  EXPECT_EQ(writeFile(String(path), b, false, true, record, &reports, palette), Success);
  ASSERT_FALSE(reports.empty());
  EXPECT_FLOAT_EQ(reports.front(), 0.0f);
  // The last report is 3500 / 37, about 94.6, so a caller can't wait for 100 to learn that the
  // write is done; the return value tells that.
  EXPECT_FLOAT_EQ(reports.back(), 35.0f * 100.0f / 37.0f);
  EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
  EXPECT_EQ(b.red, red);
  EXPECT_EQ(b.green, green);
  EXPECT_EQ(b.blue, blue);
  EXPECT_EQ(b.alpha, alpha);
  Bitmap back;
  ASSERT_EQ(readFile(path.c_str(), back, false), Success);
  EXPECT_EQ(back.alpha, alpha);
  // The colour under a transparent pixel may be replaced in the file, so red is compared only
  // where alpha isn't zero.
  for (size_t i = 0; i < red.size(); ++i)
    if (alpha[i] != 0.0f) { ASSERT_EQ(back.red[i], red[i]) << i; }
}

// Counts what happens to one name in a folder while it is watched.
class NameWatch {
 public:
  // The folder is watched rather than the file, so the name may still be absent, and a rename onto
  // it shows up as IN_MOVED_TO. Non-blocking mode lets read() stop at an empty queue instead of
  // waiting.
  NameWatch(const std::string& folder, const std::string& name) : m_name(name) {
    m_fd = inotify_init1(IN_NONBLOCK);
    if (m_fd >= 0) inotify_add_watch(m_fd, folder.c_str(), IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE);
  }
  ~NameWatch() {
    if (m_fd >= 0) close(m_fd);
  }
  bool ok() const { return m_fd >= 0; }
  // Events on the name since the last call: writes into the file itself, and
  // renames onto it.
  void read(unsigned& writes, unsigned& renames) {
    writes = renames = 0;
    // The buffer is read as inotify_event records in place, so it needs their alignment.
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
      const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
      // An empty queue makes the call return -1, which is the normal way out of this loop.
      if (n <= 0) return;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        // The name is padded with null bytes up to len, so it is compared as a C string and not by
        // length. Events without a name have len 0.
        if (e->len && m_name == e->name) {
          if (e->mask & (IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE)) ++writes;
          if (e->mask & IN_MOVED_TO) ++renames;
        }
        // Records vary in size: the header is followed by len bytes of name, and skipping only the
        // header would land inside the name.
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
  }

 private:
  std::string m_name;
  int m_fd = -1;
};

TEST(PNGWrite, TheTargetIsReplacedOnceAndACancelLeavesItAsItWas) {
  TempFolder dir;
  Bitmap b;
  b.setSize(32, 32, false);
  for (size_t i = 0; i < b.red.size(); ++i) b.red[i] = static_cast<float>(i % 11 * 20);
  const std::string path = dir.file("shot.png");
  // The watch must exist before the first write, since inotify reports nothing that happened
  // earlier.
  NameWatch watch(dir.path, "shot.png");
  ASSERT_TRUE(watch.ok());
  unsigned writes = 0, renames = 0;
  for (bool optimise : {false, true}) {
    SCOPED_TRACE(optimise ? "optimising" : "direct");
    ASSERT_EQ(writeFile(String(path), b, false, optimise, nullptr, nullptr, WriteOptions()), Success);
    watch.read(writes, renames);
    // Creating the name counts as a write too, so zero means that the contents were completed
    // elsewhere and arrived by the single rename. The first pass has no earlier file and the
    // second replaces one.
    EXPECT_EQ(writes, 0u);
    EXPECT_EQ(renames, 1u);
  }

  // A cancel at any point writes nothing: the earlier file stays, and
  // without one no file appears.
  const std::vector<uint8_t> before = readBytes(path);
  for (int at : {1, 10, 30}) {
    SCOPED_TRACE(at);
    int calls = 0;
    std::pair<int*, int> state{&calls, at};
    auto cancelAt = [](void* ctx, float) {
      auto* s = static_cast<std::pair<int*, int>*>(ctx);
      // The call numbered `at` is the first to return false: with 10, nine calls return true and
      // the tenth cancels.
      return ++*s->first < s->second;
    };
    EXPECT_EQ(writeFile(String(path), b, false, true, cancelAt, &state, WriteOptions()), Cancelled);
    EXPECT_EQ(readBytes(path), before);
    const std::string fresh = dir.file("fresh.png");
    // The state points at this counter, so without the reset the second write would be cancelled
    // at its first call.
    calls = 0;
    EXPECT_EQ(writeFile(String(fresh), b, false, true, cancelAt, &state, WriteOptions()), Cancelled);
    EXPECT_FALSE(std::filesystem::exists(fresh));
  }
  watch.read(writes, renames);
  // The cancelled writes to shot.png must not have touched the name at all, not even by putting
  // back equal bytes.
  EXPECT_EQ(writes + renames, 0u);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path)) names.push_back(entry.path().filename());
  // The folder listing also shows that no temporary file is left after the successful and the
  // cancelled writes.
  EXPECT_EQ(names, std::vector<std::string>{"shot.png"});

  // A path that cannot be written is reported and leaves nothing behind.
  EXPECT_EQ(writeFile(String(dir.file("missing/shot.png")), b, false, true, nullptr, nullptr, WriteOptions()),
            CannotOpen);
}

TEST(PNGRead, ErrorsAndAlphaPlanes) {
  TempFolder dir;
  Bitmap b;
  EXPECT_EQ(readFile(dir.file("missing.png").c_str(), b, false), CannotOpen);
  {
    std::ofstream text(dir.file("text.png"));
    text << "not a png file at all";
  }
  EXPECT_EQ(readFile(dir.file("text.png").c_str(), b, false), NotPNG);

  Bitmap rgba = rowOf({10.0f, 20.0f, 30.0f}, true);
  rgba.alpha[1] = 77;
  ASSERT_EQ(writeFile(String(dir.file("rgba.png")), rgba, false, false, nullptr, nullptr, WriteOptions()), Success);
  // The same bitmap went through two failed reads before, and a successful read must still fill it
  // properly.
  ASSERT_EQ(readFile(dir.file("rgba.png").c_str(), b, false), Success);
  ASSERT_TRUE(b.hasAlpha());
  EXPECT_EQ(b.alpha[1], 77.0f);
  EXPECT_EQ(b.red[2], 30.0f);

  auto bytes = testing_png::fileBytes(dir.file("rgba.png"));
  Bitmap m;
  ASSERT_EQ(readMemory(bytes.data(), bytes.size(), m), Success);
  // Reading from memory leaves the alpha plane out, whereas readFile kept it for the same bytes.
  EXPECT_FALSE(m.hasAlpha());
  EXPECT_EQ(m.red[1], 20.0f);
  // Twenty bytes reach past the 12 byte IEND chunk at the end into the chunk before it. Four bytes
  // are fewer than the 8 byte PNG signature.
  EXPECT_EQ(readMemory(bytes.data(), bytes.size() - 20, m), NotPNG);
  EXPECT_EQ(readMemory(bytes.data(), 4, m), NotPNG);
}

TEST(PNGRead, TolerantReadKeepsWhatArrivedBeforeAnError) {
  TempFolder dir;
  // Noise, so that the data spans many chunks and the cut falls late in it.
  Bitmap b;
  b.setSize(256, 256, false);
  uint32_t v = 1;
  for (size_t i = 0; i < b.red.size(); ++i) {
    // The unsigned arithmetic wraps at 32 bits, and the fixed start value gives the same noise on
    // every run.
    v = v * 1664525u + 1013904223u;
    b.red[i] = static_cast<float>(v >> 24);
    b.green[i] = static_cast<float>((v >> 16) & 0xFF);
  }
  const std::string path = dir.file("cut.png");
  ASSERT_EQ(writeFile(String(path), b, false, false, nullptr, nullptr, WriteOptions()), Success);
  auto bytes = testing_png::fileBytes(path);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size() * 2 / 3));
  }
  Bitmap strict, tolerant;
  // The strict read reports the cut file as NotPNG although its signature is intact.
  EXPECT_EQ(readFile(path.c_str(), strict, false), NotPNG);
  ASSERT_EQ(readFile(path.c_str(), tolerant, true), Success);
  // The size comes from the header at the start of the file, so it is complete even when the pixel
  // data isn't.
  EXPECT_EQ(tolerant.width, 256u);
  EXPECT_EQ(tolerant.height, 256u);
  // Only the first ten rows are compared. They lie far before the cut at two thirds, while rows
  // near it may be incomplete.
  for (size_t i = 0; i < 256 * 10; ++i) ASSERT_EQ(tolerant.red[i], b.red[i]) << i;
}

}  // namespace
}  // namespace PNG
}  // namespace UI
