/*
 * Builds and runs the sound-field panel: an area holding three stereo views, a surround meter and
 * a column of buttons, plus the panel that wraps it. Both area constructors end in construct,
 * which makes the children, connects to the controllers and then sets the first view, layout and
 * button visibility. After that, changes to the root's view mode switch the views, and changes to
 * the UI-state element's two panel parameters show or hide the buttons. The panel's idle call is
 * passed on to the stereo views, while the surround meter draws on the level and phase elements
 * handed to it.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/SoundField/VectorscopeArea.h"

#include <algorithm>

#include "PluginCore/Plugin.h"
#include "PluginCore/PluginDSPSet.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/HudState.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/LevelMeter.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/PhaseMeter.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Varnel.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Meters/BalanceMeter.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Meters/CorrelationMeter.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/SoundField/SurroundMeter.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Vectorscope/Vectorscope.h"
#include "controller/Param.h"
#include "ui/widgets/controls/MultiText.h"
#include "ui/widgets/saffron/SaffronDialogButton.h"

namespace UI {
inline namespace Varnel {

namespace {

// Index of this panel in "Maximized Panel".
constexpr unsigned kStereoPanel = 1;
// "Surround Meter View Mode": 0 surround, 1 stereo.
constexpr unsigned kStereoView = 1;

struct ButtonRow {
  const char* window;
  const char* parameter;
  const char* label;
  const char* tip;
};
// Row order is the getButton index and the order down the column. The parameter names are looked
// up in the root's controller set.
const ButtonRow kButtons[VectorscopeArea::kButtonCount] = {
    {"Surround Meter Selection Button", "Surround Meter View Mode", "Meter",
     "Changes between surround and stereo meter views"},
    {"Vectorscope Mode Button", "Vectorscope Mode", "Vectorscope Mode", "Changes the operation mode of the vectorscope"},
    {"Vectorscope Detection Mode Button", "Vectorscope Detection Method", "Detection Method",
     "Changes the detection method used by the meter"},
};

::DSP::ElementDispatcher* element(Plugin* plugin, const char* name) {
  return plugin ? plugin->GetDSPSet().GetElement(String(name)) : nullptr;
}

Controller::ControllerSet* controllers(::DSP::Element* e) { return e ? e->GetControllerSet() : nullptr; }

// A product with one of the box's factors, then the integer terms, summed
// in single precision and truncated.
int fit(float factor, int length, int offset = 0) { return int(float(offset) + factor * float(length)); }

}  // namespace

// Before C++17, a static constexpr member needs this definition wherever it is odr-used, for
// example bound to a reference.
constexpr float VectorscopeArea::kBoxAspect;

// A dynamic_cast yields null both for a null element and for one of another type, so each field
// can be null independently of the others. Being static, this can run in the constructor's
// initializer list.
VectorscopeArea::Elements VectorscopeArea::elementsOf(Plugin* plugin, ::DSP::Varnel::Varnel* global) {
  Elements e;
  e.global = global;
  e.level = dynamic_cast<Ormelin::DSP::Meter::Level::Level*>(element(plugin, "Input/Output Level"));
  e.phase = dynamic_cast<Ormelin::DSP::Meter::Phase::Phase*>(element(plugin, "Phase"));
  e.state = dynamic_cast<::DSP::HudState::HudState*>(element(plugin, "State"));
  return e;
}

// The plug-in is passed twice: as the host for the meters and as the vectorscope's source.
VectorscopeArea::VectorscopeArea(Frame* frame, Window* parent, String name, Plugin* plugin,
                                 ::DSP::Varnel::Varnel* global)
    : Window(frame, parent, std::move(name)), m_elements(elementsOf(plugin, global)) {
  construct(plugin, plugin);
}

// A host that is not a Plugin casts to null, so the vectorscope is then made with a null plug-in.
VectorscopeArea::VectorscopeArea(Frame* frame, Window* parent, String name, ::DSP::ElementHost* host,
                                 const Elements& elements)
    : Window(frame, parent, std::move(name)), m_elements(elements) {
  construct(host, dynamic_cast<Plugin*>(host));
}

VectorscopeArea::~VectorscopeArea() {
  // The area's own references go first; each window leaves the area as it goes.
  m_spSurround.reset();
  m_buttons.clear();
}

void VectorscopeArea::construct(::DSP::ElementHost* host, Plugin* plugin) {
  Frame* frame = getFrame();
  Ormelin::DSP::Meter::Phase::Phase* phase = m_elements.phase;
  // The vectorscope reads the root's settings and cannot be made without it.
  if (m_elements.global) {
    m_pVectorscope = new Vectorscope(frame, this, String("Vectorscope"), plugin, m_elements.global, phase, 0);
    m_pVectorscope->setDynamicLayout(LayoutCodeMadeNoGeometry);
    m_pVectorscope->setAlpha(kVectorscopeAlpha);
  }
  // Unlike the vectorscope, these two are made even when the root or phase element is null.
  m_pBalance = new BalanceMeter(frame, this, String("Balance Meter"), host, m_elements.global, phase);
  m_pBalance->setDynamicLayout(LayoutCodeMadeNoGeometry);
  m_pCorrelation = new CorrelationMeter(frame, this, String("Correlation Meter"), host, m_elements.global, phase);
  m_pCorrelation->setDynamicLayout(LayoutCodeMadeNoGeometry);

  // The surround meter, kept out of the child list.
  m_spSurround = std::make_shared<SurroundMeter>(frame, this, String("Surround Meter"), m_elements.level, phase,
                                                 m_elements.state);
  // The shared pointer owns the meter, so the parent must not delete it too. The buttons below
  // follow the same rule.
  m_spSurround->setDeleteWithParent(false);

  // The mode and detection buttons.
  Controller::ControllerSet* global = controllers(m_elements.global);
  m_buttons.resize(kButtonCount);
  for (int i = 0; i < kButtonCount; ++i) {
    const ButtonRow& row = kButtons[i];
    // Without a root the parameter is null, yet the button is still made, so the column keeps its
    // three entries.
    Controller::EnumParam* param = global ? global->getEnumController(String(row.parameter)) : nullptr;
    auto button = std::make_shared<SaffronDialogButton>(frame, this, String(row.window), param, String(row.label));
    button->setDeleteWithParent(false);
    button->setProperty<String>("ToolTip", String(row.tip));
    // The position is provisional. layoutChildren replaces it but passes the button's current
    // width and height back in, so the size set here lasts.
    button->setBounds(0, 0, kButtonWidth, kButtonHeight);
    m_buttons[size_t(i)] = std::move(button);
  }

  // Follow the maximised panel and the view mode.
  if (Controller::ControllerSet* state = controllers(m_elements.state)) {
    // Visibility depends on both parameters, so both are connected. The handlers ignore the value
    // passed and read the pair afresh.
    if (Controller::EnumParam* panel = state->getEnumController(String("Maximized Panel")))
      panel->valueChanged.connect(this, [this](const unsigned&) { updateButtonVisibility(); });
    if (Controller::BoolParam* maximized = state->getBoolController(String("Is Panel Maximized")))
      maximized->valueChanged.connect(this, [this](const bool&) { updateButtonVisibility(); });
  }
  if (Controller::EnumParam* view = global ? global->getEnumController(String("Surround Meter View Mode")) : nullptr)
    view->valueChanged.connect(this, [this](const unsigned&) { updateMeterView(); });

  // The first view and layout.
  updateMeterView();
  // A virtual call made during construction resolves to this class's version, not to an override
  // in a derived class.
  layoutChildren();
  updateButtonVisibility();
}

SaffronDialogButton* VectorscopeArea::getButton(unsigned index) const {
  return index < m_buttons.size() ? m_buttons[index].get() : nullptr;
}

void VectorscopeArea::updateMeterView() {
  Controller::ControllerSet* global = controllers(m_elements.global);
  Controller::EnumParam* view = global ? global->getEnumController(String("Surround Meter View Mode")) : nullptr;
  // Without a root or the parameter the stereo views show. Otherwise 1 selects stereo and any
  // other value selects the surround meter. With no root there is no vectorscope either, leaving
  // the balance and correlation meters.
  const bool stereo = !view || view->get() == kStereoView;
  // The casts give the list a single element type, which its deduction needs. A null view stays
  // null and is skipped.
  for (Window* w : {static_cast<Window*>(m_pVectorscope), static_cast<Window*>(m_pBalance),
                    static_cast<Window*>(m_pCorrelation)})
    if (w) w->setVisible(stereo);
  if (m_spSurround) m_spSurround->setVisible(!stereo);
}

void VectorscopeArea::updateButtonVisibility() {
  if (m_buttons.empty()) return;
  Controller::ControllerSet* state = controllers(m_elements.state);
  Controller::EnumParam* panel = state ? state->getEnumController(String("Maximized Panel")) : nullptr;
  Controller::BoolParam* maximized = state ? state->getBoolController(String("Is Panel Maximized")) : nullptr;
  // A missing state element or parameter hides the buttons. Panel 1 with the maximized flag set
  // shows them; panel 0 with the flag set does not.
  const bool shown = panel && maximized && panel->get() == kStereoPanel && maximized->get();
  for (auto& b : m_buttons)
    if (b) b->setVisible(shown);
}

void VectorscopeArea::layoutChildren() {
  // The panel less a 5-pixel margin, and the largest box of the aspect ratio inside it.
  const int Wp = getWidth() - 10, Hp = getHeight() - 10;
  // Width is tried first. A 210 x 210 area gives Wp = Hp = 200 and h = 104, which fits. A 510 x
  // 110 area gives h = 260, above Hp = 100, so the height rules instead: w = 191, h = 100.
  int h = int(float(Wp) / kBoxAspect);
  int w = Wp;
  if (h > Hp) {
    w = int(float(Hp) * kBoxAspect);
    h = Hp;
  }
  // The box centred in the panel.
  const int ox = (Wp - w) / 2, oy = (Hp - h) / 2;
  // Vectorscope, balance and correlation meters inside the box.
  const int ws = fit(kVectorscopeWidthFactor, w, 1);
  const int hs = fit(kMeterHeightFactor, h, 2);
  // For the 210 x 210 area, oy is 48, so the vectorscope gets (5, 53, 187, 95), the balance meter
  // (5, 149, 187, 8) and the correlation meter (196, 53, 8, 93). The later positions build on the
  // truncated ws and hs, so those must be computed first.
  if (m_pVectorscope) m_pVectorscope->setBounds(ox + 5, oy + 5, ws, hs);
  if (m_pBalance)
    m_pBalance->setBounds(ox + 5, fit(kBalanceGapFactor, h, oy + 5 + hs), ws, fit(kBalanceHeightFactor, h));
  if (m_pCorrelation)
    m_pCorrelation->setBounds(fit(kCorrelationGapFactor, w, ox + 5 + ws), oy + 5, fit(kCorrelationWidthFactor, w),
                              fit(kMeterHeightFactor, h));
  // The surround meter square and centred.
  if (m_spSurround) {
    const int s = std::min(Wp, Hp);
    m_spSurround->setBounds(5, 5, s, s);
    // Centring uses the size the window reports after the first setBounds, not s itself. In a 510
    // x 110 area a 100-pixel square lands at (205, 5).
    const int a = m_spSurround->getWidth(), b = m_spSurround->getHeight();
    m_spSurround->setBounds(Wp / 2 - a / 2 + 5, Hp / 2 - b / 2 + 5, a, b);
  }
  // The buttons in a column at the left.
  for (size_t i = 0; i < m_buttons.size(); ++i) {
    SaffronDialogButton* b = m_buttons[i].get();
    if (!b) continue;
    const int labelHeight = b->getLabelWindow() ? b->getLabelWindow()->getHeight() : 0;
    // Buttons are 36 pixels apart, shifted by their label's height less one. A 12-pixel label
    // gives tops at 17, 53 and 89; no label gives 5, 41 and 77.
    b->setBounds(5, 6 + 36 * int(i) + (labelHeight - 1), b->getWidth(), b->getHeight());
  }
}

// The calls are made whichever view is visible, so hidden stereo views are stepped as well.
void VectorscopeArea::refreshMeters() {
  if (m_pVectorscope) m_pVectorscope->onTransportTick();
  if (m_pBalance) m_pBalance->refresh();
  if (m_pCorrelation) m_pCorrelation->refresh();
}

// ---- Panel ----------------------------------------------------------------------

namespace {
checked_value<int> px(int v) { return checked_value<int>(v); }
// 250 / the box's aspect, truncated.
const int kMinimumHeight = int(250.0f / VectorscopeArea::kBoxAspect);
}  // namespace

// The base receives 250 and kMinimumHeight, which is 130 (250 / 1.9171598 = 130.4, truncated).
VectorscopePanel::VectorscopePanel(Frame* frame, Window* parent, String name, Plugin* plugin,
                                   ::DSP::Varnel::Varnel* global, ::DSP::Element* further)
    : Panel(frame, parent, std::move(name), String("Sound Field"), nullptr, nullptr, px(250), px(kMinimumHeight),
            checked_value<int>(), checked_value<int>()),
      m_pPlugin(plugin),
      m_pFurther(further) {
  m_pArea = new VectorscopeArea(frame, this, String("Hud Vectorscope"), plugin, global);
  setContent(m_pArea, nullptr, nullptr);
}

// Here the state element takes the place of the further element, so getFurtherElement returns it.
VectorscopePanel::VectorscopePanel(Frame* frame, Window* parent, String name, ::DSP::ElementHost* host,
                                   const VectorscopeArea::Elements& elements)
    : Panel(frame, parent, std::move(name), String("Sound Field"), nullptr, nullptr, px(250), px(kMinimumHeight),
            checked_value<int>(), checked_value<int>()),
      m_pPlugin(dynamic_cast<Plugin*>(host)),
      m_pFurther(elements.state) {
  m_pArea = new VectorscopeArea(frame, this, String("Hud Vectorscope"), host, elements);
  setContent(m_pArea, nullptr, nullptr);
}

// m_pArea is a raw pointer that this destructor does not delete; the area was created with the
// panel as parent and passed to setContent.
VectorscopePanel::~VectorscopePanel() = default;

void VectorscopePanel::onIdle() {
  if (m_pArea) m_pArea->refreshMeters();
}

}  // namespace Varnel
}  // namespace UI
