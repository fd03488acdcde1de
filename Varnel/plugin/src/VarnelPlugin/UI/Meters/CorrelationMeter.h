#pragma once

// The narrow vertical strip of the left/right correlation, +1 at the top and
// -1 at the bottom: a line at the current value over a decaying history of
// 150 bins that records the path of every value, drawn as green rows whose
// brightness grows with the time spent there. A left click clears the
// history.

#include <vector>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/UIGeometry.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/PhaseMeter.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Meters/MeterUI.h"
#include "ui/core/Window.h"

namespace DSP {
class Element;
class ElementHost;
}  // namespace DSP

namespace UI {

class Text;

inline namespace Varnel {

class CorrelationMeter : public Window, public MeterUI<Ormelin::DSP::Meter::Phase::CorrelationStreamSpec> {
 public:
  static constexpr unsigned kBins = 150;
  static constexpr unsigned kCentreColor = 0xFF46602Au;
  static constexpr unsigned kValueColor = 0xFFFFFFFFu;
  static constexpr float kBinFloor = 1e-9f;

  // plugin answers whether the host is processing (the plug-in object is
  // one); further is kept and not used.
  CorrelationMeter(Frame* frame, Window* parent, String name, ::DSP::ElementHost* plugin, ::DSP::Element* further,
                   Ormelin::DSP::Meter::Phase::Phase* phase);
  ~CorrelationMeter() override;

  // Records of pair (0, 1) only, in order.
  void onResults(std::vector<R*> batch, checked_value<unsigned> source) override;
  void onPaletteChanged() override;
  void layoutChildren() override;
  void draw(DrawContext& dc) override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseRightPress(const Point& pt, unsigned modifiers) override;
  // Invalidates while the host is processing.
  void refresh();

  // The factor every bin is multiplied by per value: the values of a pair
  // come one per fs / 50 samples, whatever the host's block length.
  float getDecay() const { return decay_; }
  const std::vector<float>& getHistory() const { return history_; }
  float getLastCorrelation() const { return lastCorrelation_; }
  const Rect& getInner() const { return inner_; }
  Text* getPlusLabel() const { return plusLabel_; }
  Text* getMinusLabel() const { return minusLabel_; }

  Signal<> rightClickSignal;

 private:
  bool hostProcessing() const;
  void addValue(float value);

  Ormelin::DSP::Meter::Phase::Phase* phase_;
  ::DSP::Element* further_;
  ::DSP::ElementHost* plugin_;
  std::vector<float> history_;
  float lastCorrelation_ = 0.0f;
  float decay_ = 1.0f;
  Text* plusLabel_ = nullptr;
  Text* minusLabel_ = nullptr;
  Rect inner_{0, -1, 0, -1};
};

}  // namespace Varnel
}  // namespace UI
