// Layout and style numbers of the IO level meter at the ends of their range,
// read as a layout reads them.
#include <gtest/gtest.h>

#include "TsBase/Util/PropertyHolder.h"
#include "ui/graphics/DIBSection.h"
#include "ui/views/meters/tests/IOLevelMeterTestSupport.h"

namespace {

using DSP::Meter::Level::ChannelLevels;
using io_meter_test::amplitude;
using io_meter_test::resultOf;

class IOLevelMeterLayoutNumbers : public io_meter_test::MeterFixture {
 protected:
  // As a layout's Property element does it.
  void layoutProperty(const char* name, const char* type, const char* value) {
    canvas->getPropertySerializer().deserializeProperty(*meter, String(name), String(type), String(value)).fire();
  }
  void showLoudPeak() {
    ChannelLevels r;
    r.rms = amplitude(-6.0f);
    r.peak = r.heldPeak = r.maxPeak = amplitude(-1.0f);
    show(resultOf(r));
  }
};

// Offsets and heights beyond what the window holds: the scale and the bar
// images stay window-sized and the drawing's sums stay in int.
TEST_F(IOLevelMeterLayoutNumbers, ExtremeClipLightAndPeakMarkNumbersKeepTheBarsWindowSized) {
  struct Case {
    const char* name;
    const char* type;
    const char* value;
  };
  const Case cases[] = {
      {"Clip Light Offset", "Int", "-2147483648"},
      {"Clip Light Offset", "Int", "-100000"},
      {"Clip Light Offset", "Int", "2147483647"},
      {"Clip Light Height", "Int", "-2147483648"},
      {"Clip Light Height", "Int", "2147483647"},
      {"Peak Indicator Height", "UInt", "2147483647"},
      {"Peak Indicator Height", "UInt", "4294967295"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.value);
    delete meter;
    meter = nullptr;
    make();  // 24 x 274, stereo
    params.displayType.set(2);
    layoutProperty(c.name, c.type, c.value);
    showLoudPeak();
    EXPECT_LE(meter->getSpan(), 273);
    EXPECT_LE(meter->getImageHeight(), 274);
    for (unsigned int i = 0; i < 2; ++i) {
      const auto buffer = meter->getBarImage(i) ? meter->getBarImage(i)->getDIBSection() : nullptr;
      if (buffer) { EXPECT_LE(buffer->getHeight(), 274) << "column " << i; }
    }
    widget_test::renderAlone(meter, 0xFF000000u);
  }
}

}  // namespace
