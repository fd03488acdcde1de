/*
 * Checks that a region of samples and frequencies, held as polygons plus a value, answers queries,
 * moves, clones, prints itself and survives a trip through a byte stream. Bytes turns a region
 * into a little-endian vector and ReadBytes parses one back, so a test can compare, patch or
 * truncate the record in between. TwoPolygons supplies the shape that a plain rectangle cannot
 * stand for. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "TsBase/Util/ByteStream.h"
#include "dsp/blocks/TimeFrequencyRegion.h"

namespace {

using DSP::TimeFrequencyRegion;

std::vector<uint8_t> Bytes(const TimeFrequencyRegion& r) {
  Util::ByteStream out;
  out.SetByteOrder(Util::DataStream::LittleEndian);
  EXPECT_TRUE(r.Write(out));
  // Writing leaves the position at the end, so rewind before copying the record out.
  out.SetPosition(0);
  std::vector<uint8_t> bytes(out.GetSize());
  out.ReadBytes(out.GetSize(), bytes.data());
  return bytes;
}

std::unique_ptr<TimeFrequencyRegion> ReadBytes(const std::vector<uint8_t>& bytes) {
  Util::ByteStream in(static_cast<unsigned>(bytes.size()), bytes.data());
  in.SetByteOrder(Util::DataStream::LittleEndian);
  return TimeFrequencyRegion::Read(in);
}

// Overwrites four bytes, lowest first, to match the byte order set in Bytes. The caller keeps at +
// 4 within the vector.
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// Two polygons, the second with a hole.
PolygonBag TwoPolygons() {
  // Loops repeat their first point at the end, so a quadrilateral takes five points and the
  // triangle four. The byte offsets in ReadRefusesBadRecords depend on these counts.
  std::vector<PolygonBag::Loop> loops = {
      {{0, 0}, {0, 100}, {50, 100}, {50, 0}, {0, 0}},
      {{60, 10}, {60, 90}, {90, 90}, {90, 10}, {60, 10}},
      {{70, 20}, {70, 30}, {80, 30}, {70, 20}},
  };
  std::vector<PolygonBag::Polygon> polygons(2);
  polygons[0].outerLoop = 0;
  polygons[1].outerLoop = 1;
  polygons[1].innerLoops = {2};
  return PolygonBag(polygons, loops);
}

TEST(TimeFrequencyRegion, RectangleQueries) {
  struct Case {
    uint64_t start, end;
    float lo, hi;
    // Full band means the range ends at half the rate, not merely beyond it: 0 to 24000 Hz is full
    // at 48000 but not at 44100.
    bool full44, full48;
  } cases[] = {
      {100, 199, 0.0f, 22050.0f, true, false},
      {100, 199, 1000.0f, 2000.0f, false, false},
      {0, 47999, 0.0f, 24000.0f, false, true},
  };
  for (const Case& c : cases) {
    TimeFrequencyRegion r(c.start, c.end, {c.lo, c.hi}, 0.0f);
    EXPECT_EQ(std::make_pair(c.start, c.end), r.GetSampleRange());
    // The length is the plain difference, 99 for samples 100 to 199, although GetSampleRange
    // returns both ends.
    EXPECT_EQ(c.end - c.start, r.GetLength());
    EXPECT_EQ(std::make_pair(c.lo, c.hi), r.GetFrequencyRange());
    EXPECT_TRUE(r.IsRectangle());
    EXPECT_TRUE(r.HasPolygons());
    EXPECT_EQ(c.full44, r.IsFullBand(44100.0f));
    EXPECT_EQ(c.full48, r.IsFullBand(48000.0f));
    EXPECT_EQ(c.full44, r.IsFullBandEverywhere(44100.0f));
  }
}

TEST(TimeFrequencyRegion, EmptyAndOffset) {
  // Either axis being inverted is enough to leave the region without polygons; the value is still
  // kept.
  TimeFrequencyRegion inverted[] = {{10, 5, {0.0f, 1.0f}, 3.0f}, {5, 10, {2.0f, 1.0f}, 3.0f}};
  for (TimeFrequencyRegion& region : inverted) {
    TimeFrequencyRegion* r = &region;
    EXPECT_FALSE(r->HasPolygons());
    EXPECT_EQ(std::make_pair(uint64_t(1), uint64_t(0)), r->GetSampleRange());
    EXPECT_EQ(0u, r->GetLength());
    EXPECT_EQ(3.0f, r->GetValue());
    // With no polygon to fail the test, the answer is true.
    EXPECT_TRUE(r->IsFullBandEverywhere(44100.0f));
    // Moving an empty region must keep its inverted bounds of 1 and 0, or it would stop looking
    // empty.
    r->Offset(10, 5.5f);
    EXPECT_EQ(1.0, r->GetShape().GetXBounds().min);
    EXPECT_EQ(0.0, r->GetShape().GetXBounds().max);
    EXPECT_EQ(1.0, r->GetShape().GetYBounds().min);
    EXPECT_EQ(0.0, r->GetShape().GetYBounds().max);
  }

  TimeFrequencyRegion r(100, 200, {0.0f, 1000.0f}, 0.0f);
  // The shape may go negative, 100 - 104 = -4, but the unsigned sample range stops at 0 while its
  // end becomes 96.
  r.Offset(-104, 5.5f);
  EXPECT_EQ(-4.0, r.GetShape().GetXBounds().min);
  EXPECT_EQ(std::make_pair(uint64_t(0), uint64_t(96)), r.GetSampleRange());
  EXPECT_EQ(std::make_pair(5.5f, 1005.5f), r.GetFrequencyRange());
  // The closing point has to move with the first one, otherwise the loop would come open.
  EXPECT_EQ(5.5, r.GetShape().GetLoops()[0][4].y);
}

TEST(TimeFrequencyRegion, FractionalSampleRangeAndMultiplePolygons) {
  std::vector<PolygonBag::Loop> loops = {{{-3.5, 0}, {-3.5, 10}, {20.25, 10}, {20.25, 0}, {-3.5, 0}}};
  std::vector<PolygonBag::Polygon> polygons(1);
  TimeFrequencyRegion r(PolygonBag(polygons, loops), 0.0f);
  // The start is clamped from -3.5 to 0 and the end rounded up from 20.25 to 21. The length uses
  // the unclamped bounds, 20.25 + 3.5.
  EXPECT_EQ(std::make_pair(uint64_t(0), uint64_t(21)), r.GetSampleRange());
  EXPECT_EQ(24u, r.GetLength());  // 23.75 rounded

  TimeFrequencyRegion two(TwoPolygons(), 1.0f);
  EXPECT_FALSE(two.IsRectangle());
  EXPECT_FALSE(two.IsFullBand(200.0f));
  EXPECT_FALSE(two.IsFullBandEverywhere(200.0f));  // the second has a hole
  EXPECT_EQ(std::make_pair(uint64_t(0), uint64_t(90)), two.GetSampleRange());
}

TEST(TimeFrequencyRegion, WriteReadCloneEquals) {
  TimeFrequencyRegion rect(100, 199, {0.0f, 22050.0f}, 0.25f);
  TimeFrequencyRegion shapes(TwoPolygons(), -2.0f);
  for (const TimeFrequencyRegion* r : {&rect, &shapes}) {
    auto back = ReadBytes(Bytes(*r));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->Equals(*r));
    EXPECT_EQ(r->GetShape().GetXBounds(), back->GetShape().GetXBounds());
    auto copy = r->Clone();
    EXPECT_TRUE(copy->Equals(*r));
  }
  std::vector<uint8_t> b = Bytes(rect);
  // Magic, version, value, loop count, point count, five points of two doubles, polygon count,
  // then the outer index and hole count of the one polygon: 109 bytes.
  EXPECT_EQ(4u + 1 + 4 + 4 + 4 + 5 * 16 + 4 + 8, b.size());
  EXPECT_EQ(0x00, b[0]);
  EXPECT_EQ(0xEA, b[1]);
  EXPECT_EQ(0xA7, b[2]);

  EXPECT_FALSE(rect.Equals(shapes));
  TimeFrequencyRegion other(100, 199, {0.0f, 22050.0f}, 0.5f);
  EXPECT_FALSE(rect.Equals(other));
  TimeFrequencyRegion nan(100, 199, {0.0f, 22050.0f}, NAN);
  // NaN differs from itself, so a region holding it is not even equal to itself.
  EXPECT_FALSE(nan.Equals(nan));

  // Big-endian streams round-trip too.
  Util::ByteStream be;
  be.SetByteOrder(Util::DataStream::BigEndian);
  shapes.Write(be);
  be.SetPosition(0);
  auto back = TimeFrequencyRegion::Read(be);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->Equals(shapes));
}

TEST(TimeFrequencyRegion, ReadRefusesBadRecords) {
  const std::vector<uint8_t> good = Bytes(TimeFrequencyRegion(TwoPolygons(), 0.0f));
  // Layout: magic 0, version 4, value 5, loop count 9, loop 0 points at 13.
  const size_t loop1 = 13 + 4 + 5 * 16;
  const size_t loop2 = loop1 + 4 + 5 * 16;
  const size_t polygonCount = loop2 + 4 + 4 * 16;
  const size_t outer0 = polygonCount + 4;
  // Skips the outer index and hole count of both polygons, eight bytes each, to reach the single
  // hole index that ends the record.
  const size_t hole = outer0 + 8 + 8;

  struct Patch {
    const char* what;
    size_t at;
    uint32_t value;
  } patches[] = {
      {"wrong magic", 0, 11004417u},
      {"huge loop count", 9, 0xFFFFFFFFu},
      {"point count past end", 13, 1000000u},
      {"huge polygon count", polygonCount, 0x40000000u},
      {"outer index beyond loops", outer0, 3u},
      {"hole index beyond loops", hole, 7u},
  };
  for (const Patch& p : patches) {
    std::vector<uint8_t> b = good;
    PutU32(b, p.at, p.value);
    EXPECT_FALSE(ReadBytes(b)) << p.what;
  }
  // The cuts fall before the magic, inside it, inside the value, inside the first point, inside
  // the third loop's point count and one byte before the end.
  for (size_t cut : {size_t(0), size_t(3), size_t(8), size_t(20), loop2 + 2, good.size() - 1}) {
    std::vector<uint8_t> b(good.begin(), good.begin() + cut);
    EXPECT_FALSE(ReadBytes(b)) << "cut at " << cut;
  }
  // The untouched record still parses, so the refusals above come from the patches and cuts.
  EXPECT_TRUE(ReadBytes(good));
}

TEST(TimeFrequencyRegion, Dump) {
  TimeFrequencyRegion r(0, 1, {0.0f, 1.0f}, 0.0f);
  EXPECT_EQ(
      "PolyRegion: \tPoly 0 edgeloops: 0\n"
      "\t edge loop 0 vertices: 0x0p+0,0x0p+0 0x0p+0,0x1p+0 0x1p+0,0x1p+0 0x1p+0,0x0p+0 0x0p+0,0x0p+0\n",
      r.DumpText());
  // The first 56 characters are the header and both polygon lines; the vertices follow them.
  EXPECT_EQ("PolyRegion: \tPoly 0 edgeloops: 0\n\tPoly 1 edgeloops: 1,2\n",
            TimeFrequencyRegion(TwoPolygons(), 0).DumpText().substr(0, 56));
  testing::internal::CaptureStdout();
  r.Dump();
  EXPECT_EQ(r.DumpText(), testing::internal::GetCapturedStdout());
  EXPECT_EQ("PolyRegion: ", TimeFrequencyRegion(5, 1, {0.0f, 1.0f}, 0.0f).DumpText());
}

TEST(TimeFrequencyRegion, AnalysisLength) {
  struct Case {
    uint64_t start, end;
    float lo, hi;
    float rate;
    float expected;
  } cases[] = {
      {0, 48000, 0.0f, 16000.0f, 48000.0f, 0.05f},
      {0, 4800, 0.0f, 16000.0f, 48000.0f, 0.00625f},  // short: D = 8
      {0, 48000, 1000.0f, 1100.0f, 48000.0f, 0.32f},  // narrow: E = 6.4
      {0, 48000, 1000.0f, 1001.0f, 48000.0f, 2.0f},   // limited
      {0, 48, 0.0f, 16000.0f, 48000.0f, 0.001f},      // limited
      {0, 48000, 500.0f, 500.0f, 48000.0f, 0.05f},    // no frequency extent
  };
  for (const Case& c : cases) {
    TimeFrequencyRegion r(c.start, c.end, {c.lo, c.hi}, 0.0f);
    EXPECT_NEAR(c.expected, r.AnalysisLength(c.rate), c.expected * 1e-5);
  }
}

}  // namespace
