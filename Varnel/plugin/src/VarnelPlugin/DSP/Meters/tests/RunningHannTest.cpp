#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/RunningHann.h"

namespace {

// The weighted sum the smoother stands for, from the last L inputs.
double Direct(const std::vector<double>& history, unsigned L) {
  double sum = 0;
  for (unsigned k = 0; k < L && k < history.size(); ++k)
    sum += (1.0 - std::cos(2 * M_PI * (k + 0.5) / L)) * history[history.size() - 1 - k];
  return sum / L;
}

TEST(RunningHann, ImpulseGivesTheHannWeights) {
  Ormelin::RunningHann<double> h;
  h.Configure(4, 0.0);
  const double expected[10] = {0.0067, 0.0556, 0.1304, 0.1962, 0.2222, 0.1962, 0.1304, 0.0556, 0.0067, 0.0};
  for (unsigned k = 0; k < 10; ++k) EXPECT_NEAR(h.Process(k == 0 ? 1.0 : 0.0), expected[k], 5e-5) << k;
}

// Random input over many exact recomputations stays on the direct sum; a
// constant reads exactly itself.
TEST(RunningHann, FollowsTheDirectSumAcrossRecomputations) {
  for (int N : {1, 4, 26, 263}) {
    Ormelin::RunningHann<double> h;
    h.Configure(N, 0.0);
    const unsigned L = 2 * N + 1;
    std::mt19937 rng(unsigned(N) + 3);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<double> history(L, 0.0);
    double worst = 0;
    for (unsigned i = 0; i < L * 300 + 7; ++i) {
      history.push_back(u(rng));
      worst = std::max(worst, std::fabs(h.Process(history.back()) - Direct(history, L)));
      if (history.size() > 4 * L) history.erase(history.begin(), history.begin() + L);
    }
    EXPECT_LT(worst, 1e-9) << N;
    for (unsigned i = 0; i < L * 129; ++i) h.Process(0.375);
    EXPECT_NEAR(h.Process(0.375), 0.375, 1e-13) << N;
  }
}

TEST(RunningHann, ResetAndStaggeredRecomputation) {
  Ormelin::RunningHanns<double> hs;
  hs.Configure(4, 2, 0.5);
  ASSERT_EQ(hs.size(), 4u);
  EXPECT_EQ(hs[0].PassCount(), 0u);
  EXPECT_EQ(hs[1].PassCount(), 32u);
  EXPECT_EQ(hs[2].PassCount(), 64u);
  EXPECT_EQ(hs[3].PassCount(), 95u);
  // A reset window holds the initial value.
  EXPECT_DOUBLE_EQ(hs[0].Process(0.5), 0.5);
  for (int i = 0; i < 3; ++i) hs[0].Process(2.0);
  hs[0].Reset();
  hs[0].Reset();
  EXPECT_DOUBLE_EQ(hs[0].Process(0.5), 0.5);
  // Without a half width the smoother passes its input.
  Ormelin::RunningHann<double> zero;
  zero.Configure(0, 0.0);
  for (double x : {0.25, -3.0, 7.5}) EXPECT_DOUBLE_EQ(zero.Process(x), x);
}

}  // namespace
