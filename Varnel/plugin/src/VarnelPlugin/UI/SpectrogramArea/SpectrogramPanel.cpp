/*
 * Keeps a spectrogram area as the panel's content and lets that area's signals decide when the
 * header controls and source list live. A suspend request goes down to the area, which reports
 * back through suspendedChanged; only then do the counters, the helper windows and the layout
 * follow. Both helpers hold the spectrogram's plain pointer, so they have to be gone before it is.
 * Separately, the "Spectrogram Showing Sondrels" parameter drives the footer, and the maximised
 * state drives the toggle button.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/SpectrogramArea/SpectrogramPanel.h"

#include "Varnel/plugin/src/VarnelPlugin/DSP/HudState.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/SpectrogramArea/SondrelList.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/SpectrogramArea/SpectrogramHeaderControls.h"
#include "controller/Param.h"
#include "ui/widgets/saffron/SaffronDialogOnOffButton.h"

namespace UI {
inline namespace Varnel {

namespace {
checked_value<int> px(int v) { return checked_value<int>(v); }
}  // namespace

SpectrogramPanel::SpectrogramPanel(Frame* frame, Window* parent, String name, ::DSP::Varnel::Varnel* global,
                                   ScrollingSpectrogram::Meter* meter, ::DSP::HudState::HudState* state,
                                   SpectrogramArea::Factory factory)
    : Panel(frame, parent, std::move(name), String("Spectrogram"), nullptr, nullptr, px(kMinimumWidth),
            px(kMinimumHeight), checked_value<int>(), checked_value<int>()),
      m_pGlobal(global),
      m_pState(state) {
  m_pArea = new SpectrogramArea(frame, this, String("Hud Spectrogram"), global, meter, state, std::move(factory));
  m_pArea->suspendedChanged.connect(this, [this](const bool& s) { onSpectrogramSuspendedChanged(s); });
  m_pArea->spectrogramCreated.connect(this, [this]() { onSpectrogramCreated(); });
  // Released before the spectrogram they point to goes.
  m_pArea->spectrogramDestroying.connect(this, [this]() { releaseHeaderAndList(); });

  // Without a state or controller set, showing stays null: the button is made with no parameter
  // and no change handler is connected.
  Controller::ControllerSet* cs = state ? state->GetControllerSet() : nullptr;
  Controller::BoolParam* showing = cs ? cs->getBoolController(String("Spectrogram Showing Sondrels")) : nullptr;
  m_spSondrels = std::make_shared<SaffronDialogOnOffButton>(frame, this, String("Sondrels Button"),
                                                            String("Sondrels"), showing);
  m_spSondrels->setDynamicLayout(LayoutCodeMadeNoGeometry);
  m_spSondrels->setBounds(13, 25, 65, 20);
  m_spSondrels->setProperty<String>(
      "ToolTip", String("Enables streaming audio from sondrels on other tracks to the spectrogram"));
  if (showing) showing->valueChanged.connect(this, [this](const bool&) { onShowingSondrelsChanged(); });

  setContent(m_pArea, nullptr, nullptr);
  // The signals were connected only after the area was constructed, so a spectrogram it already
  // has is picked up here.
  createHeaderAndList();
}

SpectrogramPanel::~SpectrogramPanel() {
  // Header first: it keeps a plain pointer to the area's spectrogram.
  setContent(m_pArea, nullptr, nullptr);
  m_spHeader.reset();
  m_spList.reset();
}

// A missing state, controller set or parameter counts as off.
bool SpectrogramPanel::showingSondrels() const {
  Controller::ControllerSet* cs = m_pState ? m_pState->GetControllerSet() : nullptr;
  Controller::BoolParam* p = cs ? cs->getBoolController(String("Spectrogram Showing Sondrels")) : nullptr;
  return p && p->get();
}

void SpectrogramPanel::setSpectrogramSuspended(bool suspended) { m_pArea->setSuspended(suspended); }

// Can be called repeatedly: existing windows are kept, and a second call just hands the same
// pointers to setContent again.
void SpectrogramPanel::createHeaderAndList() {
  // Without a spectrogram (the area's warning state) there is nothing to drive.
  if (!m_pArea->getSpectrogram()) return;
  if (!m_spHeader)
    m_spHeader = std::make_shared<SpectrogramHeaderControls>(getFrame(), this, String("Spectrogram Header Controls"),
                                                             m_pArea->getSpectrogram(), m_pState);
  if (!m_spList)
    m_spList = std::make_shared<SondrelList>(getFrame(), this, String("Sondrel List"), m_pGlobal, m_pState,
                                             m_pArea->getSpectrogram());
  setContent(m_pArea, m_spList.get(), m_spHeader.get());
}

void SpectrogramPanel::releaseHeaderAndList() {
  // The panel's content pointers are cleared first, then each window leaves the child list while
  // it still exists, and only then is its reference dropped. A second call finds both pointers
  // null and skips the removals.
  setContent(m_pArea, nullptr, nullptr);
  if (m_spHeader) removeChild(m_spHeader.get());
  m_spHeader.reset();
  if (m_spList) removeChild(m_spList.get());
  m_spList.reset();
}

void SpectrogramPanel::onSpectrogramSuspendedChanged(bool suspended) {
  // The conditional yields the member itself, so exactly one counter grows: a first suspend takes
  // m_uSuspends from 0 to 1 and leaves m_uResumes alone.
  ++(suspended ? m_uSuspends : m_uResumes);
  // A suspend released them already, before the spectrogram went.
  if (suspended)
    releaseHeaderAndList();
  else
    createHeaderAndList();
  layoutChildren();
}

void SpectrogramPanel::onSpectrogramCreated() {
  createHeaderAndList();
  layoutChildren();
}

void SpectrogramPanel::onShowingSondrelsChanged() {
  updateMaximizeState();
  layoutChildren();
}

void SpectrogramPanel::layoutChildren() {
  // Same position as in the constructor's setBounds; change both together. The check covers a
  // layout before the button is made.
  if (m_spSondrels) m_spSondrels->setPosition(13, 25);
  Panel::layoutChildren();
}

bool SpectrogramPanel::anotherPanelMaximized() const {
  if (!m_pState) return false;
  // Needs the flag and a nonzero panel value: maximised with value 0 gives false, maximised with
  // value 2 gives true.
  return m_pState->GetBoolParam(::DSP::kUIThread, ::DSP::HudState::HudState::kIsPanelMaximized) &&
         m_pState->GetEnumParam(::DSP::kUIThread, ::DSP::HudState::HudState::kMaximizedPanel) != 0;
}

void SpectrogramPanel::onShownInPartition() {
  layoutChildren();
  m_pArea->layoutChildren();
  // Shown for a moment while the overview passes from one maximised panel
  // to another: the view stays suspended.
  if (!anotherPanelMaximized()) m_pArea->setSuspended(false);
}

void SpectrogramPanel::onHiddenInPartition() {
  layoutChildren();
  m_pArea->setSuspended(true);
}

void SpectrogramPanel::onIdle() {
  // The area gets no ticks while the panel is hidden.
  if (isVisible() && isShown()) m_pArea->onTick();
}

bool SpectrogramPanel::showsFooterWhenMaximized() { return showingSondrels(); }

void SpectrogramPanel::updateMaximizeState() {
  if (m_spSondrels) m_spSondrels->setVisible(isMaximized());
  Panel::updateMaximizeState();
}

}  // namespace Varnel
}  // namespace UI
