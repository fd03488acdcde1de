#include "ui/views/curves/DynamicModeWatch.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "controller/ParamMemory.h"
#include "dsp/modules/FilterCurveController.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/TintedImageCopy.h"

namespace {

// A band with a dynamic-mode parameter (0 compression, 1 expansion) and,
// when asked, a dynamics-off switch.
class ModeBand : public Controller::FilterCurveBandController {
 public:
  explicit ModeBand(bool withOff, bool withMode = true)
      : mode(0, value_range<unsigned int>(0, 1)), off(false), hasOff(withOff), hasMode(withMode) {}
  Controller::FloatParam* getFrequencyParam() override { return nullptr; }
  Controller::FloatParam* getGainParam() override { return nullptr; }
  Controller::FloatParam* getQParam() override { return nullptr; }
  Controller::BoolParam* getEnableParam() override { return nullptr; }
  Controller::EnumParam* getShapeParam() override { return nullptr; }
  // A null result stands for a band without the parameter, which is how the tests present static
  // bands to the watch.
  Controller::EnumParam* getDynamicsModeParam() override { return hasMode ? &mode : nullptr; }
  Controller::BoolParam* getStaticModeParam() override { return hasOff ? &off : nullptr; }
  bool hasNode() override { return true; }
  String getQText(float) override { return String(); }
  Controller::FilterCurveDescription getFilterDescription() override { return {}; }

  Controller::EnumParamMemory mode;
  Controller::BoolParamMemory off;
  bool hasOff, hasMode;
};

class ModeCurve : public Controller::FilterCurveController {
 public:
  unsigned getBandCount() override { return static_cast<unsigned>(bands.size()); }
  Controller::FilterCurveBandController* getBandController(unsigned i) override { return bands[i].get(); }
  // Held by pointer, so a band and the parameters inside it keep their addresses when the vector
  // grows.
  std::vector<std::unique_ptr<ModeBand>> bands;
};

TEST(DynamicModeWatch, ModesFollowTheBandsParameters) {
  ModeCurve curve;
  curve.bands.push_back(std::make_unique<ModeBand>(false));
  curve.bands.push_back(std::make_unique<ModeBand>(true));
  curve.bands.push_back(std::make_unique<ModeBand>(false));
  curve.bands[1]->mode.set(1);
  UI::DynamicModeWatch watch;
  int repaints = 0;
  watch.connect(curve, [&repaints]() { ++repaints; });
  EXPECT_EQ(watch.getModes(), (std::vector<int32_t>{1, 2, 1}));
  // Connecting calls back once for each watched band; the off switch of band 1 adds no call of its
  // own.
  EXPECT_EQ(repaints, 3);
  curve.bands[2]->mode.set(1);  // to expansion: shows at once
  EXPECT_EQ(watch.getMode(2), 2);
  curve.bands[1]->off.set(true);
  EXPECT_EQ(watch.getMode(1), 0);
  // The mode parameter stayed at 1 while the switch was on, so switching back gives 2 again
  // without a new mode.
  curve.bands[1]->off.set(false);
  EXPECT_EQ(watch.getMode(1), 2);
  // An index past the last band reads as 0.
  EXPECT_EQ(watch.getMode(7), 0);
}

TEST(DynamicModeWatch, ABandWithoutAModeEndsTheList) {
  ModeCurve curve;
  curve.bands.push_back(std::make_unique<ModeBand>(false));
  curve.bands.push_back(std::make_unique<ModeBand>(false, false));
  curve.bands.push_back(std::make_unique<ModeBand>(false));
  UI::DynamicModeWatch watch;
  int repaints = 0;
  watch.connect(curve, [&repaints]() { ++repaints; });
  EXPECT_EQ(watch.getModes(), (std::vector<int32_t>{1, 0, 0}));
  curve.bands[2]->mode.set(1);
  EXPECT_EQ(watch.getMode(2), 0) << "not watched";
  // Only band 0 was subscribed: band 1 has no mode, and band 2 behind it is left out although it
  // has one.
  EXPECT_EQ(repaints, 1);
}

// Connecting again replaces the subscriptions: one update per change, not
// one per connect; a watch that is gone hears nothing.
TEST(DynamicModeWatch, ConnectingAgainReplacesTheSubscriptions) {
  ModeCurve curve;
  curve.bands.push_back(std::make_unique<ModeBand>(true));
  int repaints = 0;
  {
    UI::DynamicModeWatch watch;
    for (int i = 0; i < 3; ++i) watch.connect(curve, [&repaints]() { ++repaints; });
    // Drops the calls made by connecting, so only changes are counted below.
    repaints = 0;
    curve.bands[0]->mode.set(1);
    EXPECT_EQ(repaints, 1);
    curve.bands[0]->off.set(true);
    EXPECT_EQ(repaints, 2);
    watch.disconnect();
    curve.bands[0]->off.set(false);
    EXPECT_EQ(repaints, 2);
    // Subscribes once more so that the watch is destroyed while connected, without an explicit
    // disconnect().
    watch.connect(curve, [&repaints]() { ++repaints; });
  }
  repaints = 0;
  // The mode is 1 here, so 0 is a real change that a surviving subscription would report.
  curve.bands[0]->mode.set(0);
  EXPECT_EQ(repaints, 0);
}

// The tint goes on a copy that is kept until the image or the colour
// changes; the shared image keeps its own pixels.
TEST(TintedImageCopy, TintsACopyAndKeepsTheSharedImage) {
  const std::shared_ptr<UI::DIBits> shared = UI::DIBits::create(UI::Size(3, 2), checked_value<unsigned>(0x80FFFFFFu));
  const std::shared_ptr<UI::DIBits> other = UI::DIBits::create(UI::Size(3, 2), checked_value<unsigned>(0xFFFFFFFFu));
  UI::TintedImageCopy tinted;
  UI::DIBits* red = tinted.get(shared, 0xFFFF0000u);
  ASSERT_NE(red, nullptr);
  EXPECT_NE(red, shared.get());
  EXPECT_EQ(red->getRow(1)[2], 0x80FF0000u) << "alpha kept";
  EXPECT_EQ(shared->getRow(1)[2], 0x80FFFFFFu);
  EXPECT_EQ(tinted.get(shared, 0xFFFF0000u), red) << "kept while nothing changes";
  // The alpha of the tint, 00 here, is ignored: the pixel keeps the image's 0x80 and takes only
  // the colour.
  UI::DIBits* blue = tinted.get(shared, 0x000000FFu);
  EXPECT_EQ(blue->getRow(0)[0], 0x800000FFu);
  // Same colour, different image: alpha FF shows that the copy was made anew from the second
  // image.
  EXPECT_EQ(tinted.get(other, 0x000000FFu)->getRow(0)[0], 0xFF0000FFu);
  EXPECT_EQ(tinted.get(nullptr, 0x000000FFu), nullptr);
  EXPECT_EQ(shared->getRow(0)[0], 0x80FFFFFFu);
}

}  // namespace
