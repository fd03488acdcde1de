#pragma once

// The sound-field panel of the metering overview and its content. The area
// shows either the stereo views (the vectorscope with the balance meter below
// it and the correlation meter to its right, in the proportions of a
// 324 x 169 box fitted into the area) or the surround meter, a square centred
// in the area, by the root's "Surround Meter View Mode". While the panel is
// the maximised one, three buttons at the left edge choose the view, the
// vectorscope's mode and its detection method.

#include <memory>
#include <vector>

#include "Varnel/plugin/src/VarnelPlugin/UI/Panel.h"
#include "ui/core/Window.h"

class Plugin;

namespace DSP {
class Element;
class ElementHost;
namespace HudState {
class HudState;
}
namespace Varnel {
class Varnel;
}
}  // namespace DSP

namespace Ormelin {
namespace DSP {
namespace Meter {
namespace Level {
class Level;
}
namespace Phase {
class Phase;
}
}  // namespace Meter
}  // namespace DSP
}  // namespace Ormelin

namespace UI {

class SaffronDialogButton;

inline namespace Varnel {

class BalanceMeter;
class CorrelationMeter;
class SurroundMeter;
class Vectorscope;

class VectorscopeArea : public Window {
 public:
  // The proportions of the 324 x 169 design box.
  static constexpr float kBoxAspect = 1.9171598f;               // 324 / 169
  static constexpr float kVectorscopeWidthFactor = 0.93209875f;  // 302 / 324
  static constexpr float kMeterHeightFactor = 0.8994083f;        // 152 / 169
  static constexpr float kBalanceGapFactor = 0.01775148f;        // 3 / 169
  static constexpr float kBalanceHeightFactor = 0.082840234f;    // 14 / 169
  static constexpr float kCorrelationGapFactor = 0.024691358f;   // 8 / 324
  static constexpr float kCorrelationWidthFactor = 0.043209877f; // 14 / 324
  static constexpr int kButtonCount = 3;
  // No layout sizes the buttons; they keep this size.
  static constexpr int kButtonWidth = 70;
  static constexpr int kButtonHeight = 16;
  static constexpr unsigned char kVectorscopeAlpha = 200;

  // The elements the views need: the root, and the level, phase and UI-state
  // elements of the plug-in's set. Any may be null.
  struct Elements {
    ::DSP::Varnel::Varnel* global = nullptr;
    Ormelin::DSP::Meter::Level::Level* level = nullptr;
    Ormelin::DSP::Meter::Phase::Phase* phase = nullptr;
    ::DSP::HudState::HudState* state = nullptr;
  };
  // The other elements come from the plug-in's set.
  static Elements elementsOf(Plugin* plugin, ::DSP::Varnel::Varnel* global);

  VectorscopeArea(Frame* frame, Window* parent, String name, Plugin* plugin, ::DSP::Varnel::Varnel* global);
  // The same with the elements given; host answers whether audio is being
  // processed (the plug-in, when there is one, is its vectorscope's source).
  VectorscopeArea(Frame* frame, Window* parent, String name, ::DSP::ElementHost* host, const Elements& elements);
  ~VectorscopeArea() override;

  void layoutChildren() override;
  // Shows the stereo views or the surround meter by "Surround Meter View Mode".
  void updateMeterView();
  // The buttons show while the "Stereo" panel is maximised.
  void updateButtonVisibility();
  // The panel's idle step: the stereo views repaint or clear by whether
  // audio is being processed.
  void refreshMeters();

  Vectorscope* getVectorscope() const { return m_pVectorscope; }
  BalanceMeter* getBalanceMeter() const { return m_pBalance; }
  CorrelationMeter* getCorrelationMeter() const { return m_pCorrelation; }
  SurroundMeter* getSurroundMeter() const { return m_spSurround.get(); }
  SaffronDialogButton* getButton(unsigned index) const;
  unsigned getButtonCount() const { return unsigned(m_buttons.size()); }

 private:
  void construct(::DSP::ElementHost* host, Plugin* plugin);

  std::vector<std::shared_ptr<SaffronDialogButton>> m_buttons;
  Elements m_elements;
  Vectorscope* m_pVectorscope = nullptr;
  BalanceMeter* m_pBalance = nullptr;
  CorrelationMeter* m_pCorrelation = nullptr;
  std::shared_ptr<SurroundMeter> m_spSurround;
};

// The "Sound Field" panel of the metering overview.
class VectorscopePanel : public Panel {
 public:
  // further is kept and not used.
  VectorscopePanel(Frame* frame, Window* parent, String name, Plugin* plugin, ::DSP::Varnel::Varnel* global,
                   ::DSP::Element* further);
  // The same over an area with the elements given.
  VectorscopePanel(Frame* frame, Window* parent, String name, ::DSP::ElementHost* host,
                   const VectorscopeArea::Elements& elements);
  ~VectorscopePanel() override;

  void onIdle() override;
  VectorscopeArea* getArea() const { return m_pArea; }
  ::DSP::Element* getFurtherElement() const { return m_pFurther; }

 private:
  Plugin* m_pPlugin = nullptr;
  ::DSP::Element* m_pFurther = nullptr;
  VectorscopeArea* m_pArea = nullptr;
};

}  // namespace Varnel
}  // namespace UI
