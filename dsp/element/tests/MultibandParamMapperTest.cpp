#include <gtest/gtest.h>

#include "dsp/element/Element.h"

namespace {

// Every (band, template) pair maps to a distinct index inside the per-band
// block and back again, for the layouts the module elements use.
TEST(MultibandParamMapper, IndicesAndTemplatesRoundTrip) {
  struct Layout {
    unsigned bands, first, perBand;
  };
  for (const Layout l : {Layout{8, 9, 6}, Layout{1, 3, 5}, Layout{6, 1, 18}, Layout{5, 21, 21}, Layout{4, 8, 2}}) {
    const DSP::MultibandParamMapper m(l.bands, l.first, l.perBand);
    EXPECT_EQ(l.first + l.bands * l.perBand, m.GetBandParamEndIndex());
    std::vector<bool> seen(m.GetBandParamEndIndex(), false);
    for (unsigned t = m.GetFirstBandParamIndex(); t < l.first + m.GetNumParamsPerBand(); ++t) {
      for (unsigned b = 0; b < m.GetNumBands(); ++b) {
        const unsigned index = m.GetBandParamIndex(b, t);
        ASSERT_GE(index, l.first);
        ASSERT_LT(index, m.GetBandParamEndIndex());
        EXPECT_FALSE(seen[index]) << index;
        seen[index] = true;
        EXPECT_EQ(t, m.GetBandParamTemplate(b, index));
        EXPECT_EQ(b, m.GetBandForParamIndex(index));
      }
    }
  }
}

TEST(MultibandParamMapper, BandsOfOneTemplateLieSideBySide) {
  const DSP::MultibandParamMapper m(4, 10, 3);
  EXPECT_EQ(10u, m.GetBandParamIndex(0, 10));
  EXPECT_EQ(13u, m.GetBandParamIndex(3, 10));
  EXPECT_EQ(14u, m.GetBandParamIndex(0, 11));
  // With one band every template is its own index.
  const DSP::MultibandParamMapper single(1, 10, 3);
  for (unsigned t = 10; t < 13; ++t) EXPECT_EQ(t, single.GetBandParamIndex(0, t));
  const DSP::MultibandParamMapper none;
  EXPECT_EQ(0u, none.GetNumBands());
  EXPECT_EQ(0u, none.GetBandParamEndIndex());
}

}  // namespace
