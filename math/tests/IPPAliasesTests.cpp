#include <gtest/gtest.h>

#include <vector>

#include "math/IPP.h"

// The alternative names keep their own argument orders.
TEST(IPPAliases, ArgumentOrdersAndComplexArrays) {
  std::vector<float> src = {1, 2, 3}, dst(3);
  IPP::MulC(3, src.data(), dst.data(), 2.0f);  // destination before the constant
  EXPECT_EQ(dst, (std::vector<float>{2, 4, 6}));
  IPP::MulC(3, src.data(), 3.0f, dst.data());
  EXPECT_EQ(dst, (std::vector<float>{3, 6, 9}));
  IPP::MinC(3, dst.data(), 5.0f);
  EXPECT_EQ(dst, (std::vector<float>{3, 5, 5}));

  std::vector<double> z = {0, 2, 0.01, 0};
  IPP::Reciprocal_64fc(2, z.data(), 0.1);
  EXPECT_DOUBLE_EQ(z[1], -0.5);
  EXPECT_EQ(z[2], 10.0);
  std::vector<double> a = {0, 1}, b = {0, 1};
  IPP::Mul_64fc(1, a.data(), b.data());  // i * i
  EXPECT_EQ(b[0], -1.0);

  IPP::RandUniState r = IPP::UniformRandomInit(0, 0.0f, 1.0f);
  float v = 0;
  IPP::UniformRandomDraw(r, 1, &v);
  EXPECT_FLOAT_EQ(v, 38.0f / 32767.0f);

  aligned_vector<double> w(5, 1.0);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(w.data()) % 32, 0u);
  IPP::WinHann_64f(5, w.data());
  EXPECT_NEAR(w[2], 1.0, 1e-12);
}
