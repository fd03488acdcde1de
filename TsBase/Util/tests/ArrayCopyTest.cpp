/*
 * Runs the array helpers on small float, double and 64-bit arrays, some with counts shorter than
 * the arrays, so that a write past the count shows as a changed tail element.
 */
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/ArrayCopy.h"

TEST(ArrayCopyTest, ExchangeDelaysBySwappingBlocks) {
  std::vector<float> ring = {1, 2, 3}, block = {4, 5, 6}, out(3, 0);
  Util::ExchangeArray(3, block.data(), ring.data(), out.data());
  EXPECT_EQ(ring, block);
  EXPECT_EQ(out, (std::vector<float>{1, 2, 3}));
  std::vector<double> dring = {1, 2}, dblock = {7, 8}, dout = {0, 9};
  // Only element 0 takes part: 1 goes out and 7 comes in, while the tails 2 and 9 must stay.
  Util::ExchangeArray(1, dblock.data(), dring.data(), dout.data());
  EXPECT_EQ(dring, (std::vector<double>{7, 2}));
  EXPECT_EQ(dout, (std::vector<double>{1, 9}));
  Util::ExchangeArray(0, dblock.data(), dring.data(), dout.data());
  EXPECT_EQ(dring, (std::vector<double>{7, 2}));
}

TEST(ArrayCopyTest, PairCopyAndRangeSwap) {
  std::vector<float> a = {1, 2, 3}, b = {4, 5, 6}, da(3, 0), db(3, 0);
  Util::CopyArrayPair(2, a.data(), da.data(), b.data(), db.data());
  EXPECT_EQ(da, (std::vector<float>{1, 2, 0}));
  EXPECT_EQ(db, (std::vector<float>{4, 5, 0}));
  std::vector<double> x = {1, 2}, y = {3, 4}, dx(2, 0), dy(2, 0);
  Util::CopyArrayPair(2, x.data(), dx.data(), y.data(), dy.data());
  EXPECT_EQ(dx, x);
  EXPECT_EQ(dy, y);

  std::vector<uint64_t> p = {1, 2, 3, 4}, q = {10, 20, 30, 40};
  // The end pointer is exclusive: p[1] and p[2] trade places with q[0] and q[1], and the rest of
  // both arrays stays.
  Util::SwapRanges(p.data() + 1, p.data() + 3, q.data());
  EXPECT_EQ(p, (std::vector<uint64_t>{1, 10, 20, 4}));
  EXPECT_EQ(q, (std::vector<uint64_t>{2, 3, 30, 40}));
  // Equal begin and end pointers make an empty range.
  Util::SwapRanges(p.data(), p.data(), q.data());
  EXPECT_EQ(p, (std::vector<uint64_t>{1, 10, 20, 4}));
}
