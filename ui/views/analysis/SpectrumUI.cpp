#include "ui/views/analysis/SpectrumUI.h"

#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"

namespace UI {

SpectrumUI::SpectrumUI(Frame* frame, Window* parent, const String& name, float rate, Meter* meterElement,
                       FreqScale* freq, MagScale* mag)
    : Window(frame, parent, name),
      MeterUI<Result>(this, meterElement ? meterElement->GetDelegate() : nullptr, KeepNone, String("Spectral Data")),
      meter(meterElement),
      sampleRate(rate),
      freqScale(freq),
      magScale(mag) {}

SpectrumUI::~SpectrumUI() = default;

void SpectrumUI::draw(DrawContext& dc) { Window::draw(dc); }
void SpectrumUI::onShow() {}
void SpectrumUI::onHide() {}
void SpectrumUI::layoutChildren() {}
void SpectrumUI::onPaletteChanged() {}
bool SpectrumUI::onMouseMove(const Point&, unsigned) { return false; }
void SpectrumUI::clearSpectrum() {}
void SpectrumUI::drawSpectrum(DrawContext&, uint32_t, const std::vector<float>&, uint32_t, bool, bool, OptionalColor,
                              OptionalColor) {}
void SpectrumUI::onResults(const std::vector<Result*>&, checked_value<unsigned int>) {}
void SpectrumUI::onDelegatesChanged(const std::vector<Delegate*>&) {}
void SpectrumUI::setChannel(uint32_t) {}
void SpectrumUI::setSampleRate(float) {}
void SpectrumUI::recomputeLayout(bool) {}
void SpectrumUI::onDisplayModeChanged() {}
value_range<float> SpectrumUI::getFreqRange() const { return value_range<float>(); }
void SpectrumUI::setFreqRange(value_range<float>) {}
value_range<float> SpectrumUI::getMagRange() const { return value_range<float>(); }
void SpectrumUI::setMagRange(value_range<float>) {}
void SpectrumUI::setMagFloor(float) {}
void SpectrumUI::setSpectrumFill(bool) {}
void SpectrumUI::resetPeakHold() {}
void SpectrumUI::resetSpectrum() {}
void SpectrumUI::setExternalSource(bool) {}
void SpectrumUI::setExternalSpectrum(uint32_t, const std::vector<float>&, uint32_t, uint32_t, bool, bool) {}
void SpectrumUI::setReferenceLevel(float) {}
void SpectrumUI::setScales(FreqScale*, MagScale*) {}
checked_value<int> SpectrumUI::getPixelForFreq(float, bool) const { return checked_value<int>(); }
checked_value<double> SpectrumUI::getExactPixelForFreq(float) const { return checked_value<double>(); }
float SpectrumUI::getFreqAtPixel(int, bool) const { return 0; }
float SpectrumUI::getFreqAtPixel(float, bool) const { return 0; }
int SpectrumUI::getPixelForMag(float, bool) const { return 0; }
float SpectrumUI::getExactPixelForMag(float, bool) const { return 0; }
void SpectrumUI::buildBinPixelMap() {}
Signal<Point, unsigned>& SpectrumUI::getMouseMovedSignal() {
  if (!mouseMovedSignal) mouseMovedSignal.reset(new Signal<Point, unsigned>());
  return *mouseMovedSignal;
}
void SpectrumUI::drawReferenceLine(DrawContext&) {}
void SpectrumUI::drawSpectrumData(DrawContext&) {}
void SpectrumUI::drawFilledSpectrum(DrawContext&, uint32_t, const std::vector<float>&, uint32_t, bool, OptionalColor,
                                    OptionalColor, bool) {}
void SpectrumUI::renderSpectrum(DrawContext&, uint32_t, const std::vector<float>&, uint32_t, bool, bool,
                                std::vector<float>&, std::vector<float>&, uint32_t& pointCount, OptionalColor,
                                OptionalColor, bool, bool) {
  pointCount = 0;
}
void SpectrumUI::drawHybridStereoWidth(DrawContext&, uint32_t, const std::vector<float>&, uint32_t, bool,
                                       OptionalColor, OptionalColor) {}
void SpectrumUI::drawBands(DrawContext&, bool, uint32_t) {}
bool SpectrumUI::updatePeakHoldTime() { return false; }
uint32_t SpectrumUI::takeElapsedMs() { return 0; }
float SpectrumUI::levelOf(float value, bool) { return value; }
const std::vector<float>& SpectrumUI::bandEdges(uint32_t) {
  static const std::vector<float> none;
  return none;
}
uint32_t SpectrumUI::peakHoldMsForIndex(uint32_t) { return 0; }
uint32_t SpectrumUI::meterSpectrumType() const { return 0; }
uint32_t SpectrumUI::meterDisplayMode() const { return 0; }
bool SpectrumUI::meterFill() const { return false; }
bool SpectrumUI::meterShowPeakHold() const { return false; }
void SpectrumUI::createProperties() {}
void SpectrumUI::connectColor(const char*, uint32_t SpectrumUI::*) {}
void SpectrumUI::onMeterDestroyed() {}
void SpectrumUI::dropExtraSubscription() {}
bool SpectrumUI::idleFreezeDropsResult() { return false; }

}  // namespace UI
