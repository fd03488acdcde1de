/*
 * Checks the buffer, copy, fill, interleave, sample conversion and pixel routines of IPP against
 * small hand-computed arrays. Each test owns its data, so the tests share no state and can run in
 * any order. Outputs are often filled with a marker value first, so a call that must write
 * nothing, or must stop at its count, is caught by the marker surviving. Conversions run through
 * tables of input, mode and expected output, one element per call, with a few short arrays beside
 * them.
 */
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "math/IPPMemory.h"

namespace {
const float kNaN = std::numeric_limits<float>::quiet_NaN();
}

TEST(IPPBuffers, AllocationsOfEveryTypeIncludingZeroLength) {
  // A zero-length request must still give a pointer that can be freed, so callers need no special
  // case for empty buffers; freeing null is accepted as well.
  float* z = IPP::Malloc_32f(0);
  EXPECT_NE(z, nullptr);
  IPP::Free(z);
  IPP::Free(nullptr);

  double* d = IPP::Malloc_64f(1000);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(d) % 16, 0u);
  IPP::Set_64f(1000, d, 1.5);  // the whole block is writable (ASan checks)
  EXPECT_EQ(d[999], 1.5);
  IPP::Free(d);
  int16_t* s = IPP::Malloc_16s(3);
  IPP::Set_16s(3, s, 7);
  EXPECT_EQ(s[2], 7);
  IPP::Free(s);
  uint8_t* b = IPP::Malloc_8u(5);
  // The fill value is wider than a byte and is cut to its low eight bits: 0x1FF stores 0xFF.
  IPP::Set_8u(5, b, 0x1FF);
  EXPECT_EQ(b[4], 0xFF);
  IPP::Free(b);
}

TEST(IPPCopies, CopiesMovesAndZeroCounts) {
  std::vector<float> a = {1, 2, 3, 4, 5, 6};
  std::vector<float> out(6, -1.0f);
  // A count of zero must leave the -1 marker in place.
  IPP::Copy_32f(0, a.data(), out.data());
  EXPECT_EQ(out[0], -1.0f);
  IPP::Copy_32f(6, a.data(), out.data());
  EXPECT_EQ(out, a);
  // Overlapping move forward and backward.
  IPP::Move_32f(4, a.data(), a.data() + 2);
  // Source and destination share two elements. A plain ascending copy would read back what it had
  // just written and give {1, 2, 1, 2, 1, 2}.
  EXPECT_EQ(a, (std::vector<float>{1, 2, 1, 2, 3, 4}));
  IPP::Move_32f(4, a.data() + 2, a.data());
  EXPECT_EQ(a, (std::vector<float>{1, 2, 3, 4, 3, 4}));
  std::vector<double> d = {1, 2, 3};
  IPP::Move_64f(2, d.data() + 1, d.data());
  EXPECT_EQ(d, (std::vector<double>{2, 3, 3}));

  uint8_t x[4] = {1, 2, 3, 4}, y[4] = {1, 2, 9, 4};
  EXPECT_TRUE(IPP::Compare_8u(0, x, y));
  // The arrays differ at index 2, so a count of 2 stops just before the difference and a count of
  // 3 reaches it.
  EXPECT_TRUE(IPP::Compare_8u(2, x, y));
  EXPECT_FALSE(IPP::Compare_8u(3, x, y));
}

TEST(IPPCopies, FillsStorePositiveZeroAndClears) {
  float f[3] = {1, 1, 1};
  // Since -0.0f == 0.0f, an equality check could not tell the two zeros apart; the sign bit has to
  // be examined.
  IPP::Set_32f(3, f, -0.0f);
  for (float v : f) EXPECT_FALSE(std::signbit(v));
  IPP::Set_32f(2, f, 2.5f);
  EXPECT_EQ(f[1], 2.5f);
  EXPECT_EQ(f[2], 0.0f);
  double d[2] = {1, 1};
  IPP::Set_64f(2, d, -0.0);
  EXPECT_FALSE(std::signbit(d[0]));
  uint32_t u[2];
  IPP::Set_32u(2, u, 0xDEADBEEFu);
  EXPECT_EQ(u[1], 0xDEADBEEFu);
  float g[3] = {1, 2, 3};
  // The count is in 32-bit elements, not bytes, and the untyped pointer lets float storage be
  // cleared: two elements become zero and the third stays 3.
  IPP::Zero_32s(2, static_cast<void*>(g));
  EXPECT_EQ(g[1], 0.0f);
  EXPECT_EQ(g[2], 3.0f);
  double h[3] = {1, 2, 3};
  IPP::Zero_64f(array_ref<double>(h, 2));
  EXPECT_EQ(h[1], 0.0);
  EXPECT_EQ(h[2], 3.0);
  IPP::Zero_32f(array_ref<float>());
}

TEST(IPPInterleave, ChannelLayouts) {
  // 1, 2 and 3 channels, each through all sample widths where they exist.
  const float a[2] = {1, 2}, b[2] = {3, 4}, c[2] = {5, 6};
  const float* three[3] = {a, b, c};
  struct Case {
    uint32_t channels;
    std::vector<float> expected;
  };
  // Expected data runs frame by frame: with three channels, the first sample of a, b and c (1, 3,
  // 5) comes before the second (2, 4, 6). With fewer channels the later pointers in the array are
  // ignored.
  for (const Case& k : {Case{1, {1, 2}}, Case{2, {1, 3, 2, 4}}, Case{3, {1, 3, 5, 2, 4, 6}}}) {
    SCOPED_TRACE(k.channels);
    std::vector<float> inter(k.expected.size());
    IPP::Interleave(k.channels, 2, three, inter.data());
    EXPECT_EQ(inter, k.expected);
    float o0[2], o1[2], o2[2];
    float* outs[3] = {o0, o1, o2};
    IPP::Deinterleave(k.channels, 2, inter.data(), outs);
    for (uint32_t ch = 0; ch < k.channels; ++ch) {
      EXPECT_EQ(outs[ch][0], three[ch][0]);
      EXPECT_EQ(outs[ch][1], three[ch][1]);
    }
  }
  const double da[2] = {1, 2}, db[2] = {3, 4}, dc[2] = {5, 6};
  const double* dsrc[3] = {da, db, dc};
  double dout[6];
  IPP::Interleave(3, 2, dsrc, dout);
  EXPECT_EQ(std::vector<double>(dout, dout + 6), (std::vector<double>{1, 3, 5, 2, 4, 6}));
  double x0[2], x1[2], x2[2];
  double* douts[3] = {x0, x1, x2};
  IPP::Deinterleave(3, 2, dout, douts);
  EXPECT_EQ(x2[1], 6.0);

  const int16_t l[3] = {1, 2, 3}, r[3] = {-1, -2, -3};
  int16_t lr[6];
  // This overload takes a frame count and two channel pointers; the one used further down takes
  // channels, frames and a pointer array. Both must produce the same bytes.
  IPP::Interleave(3, l, r, lr);
  EXPECT_EQ(std::vector<int16_t>(lr, lr + 6), (std::vector<int16_t>{1, -1, 2, -2, 3, -3}));
  int16_t l2[3], r2[3];
  IPP::Deinterleave(3, lr, l2, r2);
  EXPECT_EQ(r2[2], -3);
  const int16_t* s16[2] = {l, r};
  int16_t lr2[6];
  IPP::Interleave(2, 3, s16, lr2);
  EXPECT_EQ(std::memcmp(lr, lr2, sizeof lr), 0);

  // Zero channels or frames write nothing.
  float untouched[2] = {9, 9};
  IPP::Interleave(0, 2, three, untouched);
  IPP::Interleave(3, 0, three, untouched);
  EXPECT_EQ(untouched[0], 9.0f);
}

TEST(IPPConvert, IntegerToFloatScaling) {
  const int16_t s[3] = {-32768, 1, 16384};
  float f[3];
  // A positive scale factor divides by that power of two: with 15, -32768 becomes -1 and 16384
  // becomes 0.5.
  IPP::Convert_16s32f_Sfs(3, s, f, 15);
  EXPECT_EQ(f[0], -1.0f);
  EXPECT_EQ(f[2], 0.5f);
  double d[3];
  IPP::Convert_16s64f_Sfs(3, s, d, 15);
  EXPECT_EQ(d[1], 1.0 / 32768.0);
  const int32_t w[2] = {INT32_MIN, 123456789};
  IPP::Convert_32s32f_Sfs(2, w, f, 31);
  EXPECT_EQ(f[0], -1.0f);
  IPP::Convert_32s32f_Sfs(2, w, f, 0);
  // Float cannot hold 123456789; the nearest value is 123456792, and the literal rounds the same
  // way. The double conversion below keeps every digit.
  EXPECT_EQ(f[1], 123456789.0f);
  IPP::Convert_32s64f_Sfs(2, w, d, 31);
  EXPECT_EQ(d[1], 123456789.0 / 2147483648.0);
  const uint8_t u[2] = {0, 255};
  IPP::Convert_8u32f(2, u, f);
  EXPECT_EQ(f[1], 255.0f);
  const float fs[2] = {0.1f, -3.5f};
  IPP::Convert_32f64f(2, fs, d);
  EXPECT_EQ(d[0], double(0.1f));
  IPP::Convert_64f32f(2, d, f);
  EXPECT_EQ(f[1], -3.5f);
}

TEST(IPPConvert, FloatToInt16SaturatesAndRounds) {
  struct Case {
    float in;
    bool round;
    int16_t out;
  };
  // A factor of -15 multiplies by 32768. Full scale 1.0 gives 32768, one too many, and saturates
  // to 32767. With rounding, halves go away from zero (0.5 to 1, -0.5 to -1); without it the
  // fraction is dropped, so 32767.67 gives 32767. NaN maps to the minimum in both modes.
  const Case cases[] = {
      {1.0f, true, 32767},           {-1.0f, true, -32768},        {0.5f / 32768, true, 1},
      {-0.5f / 32768, true, -1},     {0.5f / 32768, false, 0},     {3.0e9f, true, 32767},
      {-3.0e9f, false, -32768},      {kNaN, true, -32768},         {kNaN, false, -32768},
      {0.99999f, false, 32767},      {-0.99999f, false, -32767},   {1.4f / 32768, true, 1},
      {std::numeric_limits<float>::infinity(), false, 32767},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in << " round " << c.round);
    int16_t out = 0;
    IPP::Convert_32f16s_Sfs(1, &c.in, &out, -15, c.round);
    EXPECT_EQ(out, c.out);
  }
  const float plain[3] = {3.7f, -3.7f, 40000.0f};
  int16_t o[3];
  IPP::Convert_32f16s_Sfs(3, plain, o, 0, false);
  EXPECT_EQ(o[0], 3);
  EXPECT_EQ(o[1], -3);
  EXPECT_EQ(o[2], 32767);
}

TEST(IPPConvert, FloatToInt32RoundingModes) {
  struct Case {
    float in;
    int s;
    bool round;
    int32_t out;
  };
  // Ties depend on the scale here. Unscaled, 2.5 goes to the even neighbour 2 and 3.5 to 4; scaled
  // by 2, 1.25 also becomes 2.5 but goes away from zero to 3. Results beyond the range saturate,
  // and NaN gives INT32_MIN.
  const Case cases[] = {
      {2.5f, 0, true, 2},           {3.5f, 0, true, 4},          {-2.5f, 0, false, -2},
      {-2.5f, 0, true, -2},         {2.7f, 0, false, 2},         {1.25f, -1, true, 3},
      {-1.25f, -1, true, -3},       {1.25f, -1, false, 2},       {1.0f, -31, true, INT32_MAX},
      {-1.0f, -31, false, INT32_MIN}, {0.5f, -31, false, 1073741824}, {3.0e9f, 0, true, INT32_MAX},
      {-3.0e9f, 0, true, INT32_MIN}, {kNaN, 0, true, INT32_MIN},   {kNaN, -31, false, INT32_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in << " s " << c.s << " round " << c.round);
    int32_t out = 0;
    IPP::Convert_32f32s_Sfs(1, &c.in, &out, c.s, c.round);
    EXPECT_EQ(out, c.out);
  }
  // The conversion sets its own rounding mode and restores the caller's.
  std::fesetround(FE_UPWARD);
  const float v[2] = {2.5f, 2.2f};
  int32_t o[2];
  IPP::Convert_32f32s_Sfs(2, v, o, 0, true);
  // Read the mode before resetting it, and reset it before the checks, so that later tests run in
  // the default mode. Had the upward mode leaked into the conversion, both values would have
  // become 3.
  const int after = std::fegetround();
  std::fesetround(FE_TONEAREST);
  EXPECT_EQ(after, FE_UPWARD);
  EXPECT_EQ(o[0], 2);
  EXPECT_EQ(o[1], 2);
}

TEST(IPPPixels, AddAndMultiplyChannels) {
  uint32_t px[4] = {0x80F0F0F0u, 0x00000000u, 0x12345678u, 0xFFFFFFFFu};
  // A rectangle one pixel wide and two rows high, rows two pixels apart.
  IPP::PixelAddC(0x00102030u, px, 2, 1, 2);
  EXPECT_EQ(px[0], 0xFFFFFFFFu);
  EXPECT_EQ(px[1], 0x00000000u);  // outside the rectangle
  // Each colour byte is added separately and the top byte is forced to 0xFF: 34+10, 56+20 and
  // 78+30 in hex give 44, 76 and A8. In the first pixel each sum passes 0xFF and is clamped, with
  // no carry into its neighbour.
  EXPECT_EQ(px[2], 0xFF4476A8u);
  uint32_t z = 0;
  IPP::PixelAddC(0x00102030u, &z, 1, 1, 1);
  EXPECT_EQ(z, 0xFF102030u);
  uint32_t m = 0x00FF8000u;
  IPP::PixelMulC(128, &m, 1, 1, 1);
  // The factor is a fraction of 255: 255 * 128 / 255 = 128, which is 0x80. A bare shift by eight
  // bits would give 0x7F.
  EXPECT_EQ(m, 0xFF804000u);
  uint32_t k = 0x00FFFFFFu;
  IPP::PixelMulC(0x1FF, &k, 1, 1, 1);  // only the low 8 bits count
  EXPECT_EQ(k, 0xFFFFFFFFu);
}
