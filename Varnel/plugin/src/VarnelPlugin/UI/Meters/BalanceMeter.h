#pragma once

// The thin horizontal bar of the left/right balance: a centre line, a line
// at the newest value and a slower line that follows it by a tenth of the
// distance per drawn frame, with "L" and "R" at the ends.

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

class BalanceMeter : public Window, public MeterUI<Ormelin::DSP::Meter::Phase::BalanceStreamSpec> {
 public:
  static constexpr unsigned kCentreColor = 0xFF233015u;
  static constexpr unsigned kSmoothedColor = 0x96AAAAAAu;
  static constexpr unsigned kNewestColor = 0xFFFFFFFFu;

  // plugin answers whether the host is processing (the plug-in object is
  // one); further is kept and not used.
  BalanceMeter(Frame* frame, Window* parent, String name, ::DSP::ElementHost* plugin, ::DSP::Element* further,
               Ormelin::DSP::Meter::Phase::Phase* phase);
  ~BalanceMeter() override;

  void onResults(std::vector<R*> batch, checked_value<unsigned> source) override;
  void onPaletteChanged() override;
  void layoutChildren() override;
  void draw(DrawContext& dc) override;
  bool onMouseRightPress(const Point& pt, unsigned modifiers) override;
  // Invalidates while the host is processing.
  void refresh();

  float getDisplayedBalance() const { return displayedBalance_; }
  float getTargetBalance() const { return targetBalance_; }
  const Rect& getInner() const { return inner_; }
  Text* getLeftLabel() const { return leftLabel_; }
  Text* getRightLabel() const { return rightLabel_; }

  Signal<> rightClickSignal;

 private:
  bool hostProcessing() const;

  Ormelin::DSP::Meter::Phase::Phase* phase_;
  ::DSP::Element* further_;
  ::DSP::ElementHost* plugin_;
  float displayedBalance_ = 0.0f;
  float targetBalance_ = 0.0f;
  Rect inner_{0, -1, 0, -1};
  Text* leftLabel_ = nullptr;
  Text* rightLabel_ = nullptr;
};

}  // namespace Varnel
}  // namespace UI
