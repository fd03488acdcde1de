/*
 * Builds and lays out five meter panels inside a tree of four nested partitions, with a strip of
 * buttons and tabs below. Panel visibility, split ratios and the maximised panel live in
 * controllers fetched from the state; panel requests change those values and the valueChanged
 * signals drive the windows, so restored state and user input end in the same handlers. Partitions
 * 0 and 1 hold two panels each, 2 holds those two partitions, and 3 holds 2 and the history panel.
 * Construction order matters: controllers first, then panels with their tabs, then partitions,
 * then the maximised state.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Editor/Overview.h"

#include <algorithm>

#include "Varnel/plugin/src/VarnelPlugin/DSP/HudState.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Levels/LevelArea.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Loudness/LoudnessPanel.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/SoundField/VectorscopeArea.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/SpacePartition.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/SpectrogramArea/SpectrogramPanel.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrum/SpectrumArea.h"
#include "controller/Param.h"
#include "ui/core/Frame.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/widgets/StretchableBitmap.h"
#include "ui/widgets/controls/PixmapButton.h"
#include "ui/widgets/saffron/SaffronProperMenu.h"
#include "ui/widgets/saffron/SaffronProperPushButton.h"

namespace UI {

namespace {

// Looked up with the panel index, so the order must follow the panel indices; the last caption,
// "History", belongs to the LoudnessPanel.
const char* const kTabCaptions[Overview::kPanelCount] = {"Spectrogram", "Sound Field", "Spectrum", "Levels",
                                                         "History"};
const char* const kPartitionNames[Overview::kPartitionCount] = {
    "Partition Top/Left", "Partition Bottom/Right", "Partition Top-Left / Bottom-Right", "Parition All-to-Loudness"};
// Indexed by partition like the names above. Only resetLayout applies these; a newly built
// partition is handed its m_pRatio controller instead.
const float kDefaultRatios[Overview::kPartitionCount] = {0.5f, 0.25f, 0.5f, 0.73f};
const unsigned kTabCaptionColor = 0xFFBFFF80u;

// Gives the button its size only: the position stays at 0, 0 until layoutChildren places it in the
// strip.
SaffronProperPushButton* makeButton(Overview* overview, const char* name, const char* caption, const char* tip,
                                    int width, int height) {
  auto* b = new SaffronProperPushButton(overview->getFrame(), overview, String(name), String(caption));
  b->setProperty<String>("ToolTip", String(tip));
  b->setDynamicLayout(Window::LayoutCodeMadeNoGeometry);
  b->setBounds(0, 0, width, height);
  return b;
}

}  // namespace

Overview::Overview(Frame* frame, Window* parent, String name, Plugin* plugin, Util::ConfigFile* preferences,
                   DSP::Varnel::Varnel* global, DSP::ElementDispatcher* spectrogram, DSP::HudState::HudState* state)
    : VarnelFrame(frame, parent, std::move(name)),
      m_pPlugin(plugin),
      m_pPreferences(preferences),
      m_pGlobal(global),
      m_pState(state) {
  // Without a state or a controller set nothing is fetched, hence the null checks where these
  // pointers are used. The fetch comes before addPanel because each tab is bound to its m_pVisible
  // entry when it is constructed.
  if (Controller::ControllerSet* cs = state ? state->GetControllerSet() : nullptr) {
    for (unsigned i = 0; i < kPanelCount; ++i) m_pVisible[i] = cs->getBoolController(String("Panel %1 Visible").Arg(i));
    for (unsigned i = 0; i < kPartitionCount; ++i)
      m_pRatio[i] = cs->getFloatController(String("Partition %1 Ratio").Arg(i));
    m_pIsMaximized = cs->getBoolController(String("Is Panel Maximized"));
    m_pMaximizedPanel = cs->getEnumController(String("Maximized Panel"));
  }

  // Made before the panels, since addPanel ends in layoutPanelTabs, which measures the strip and
  // does nothing without it.
  m_pStrip = new StretchableBitmap(frame, this, String("Placemat"), String("UI/png/OverviewButtonFrame.png"), 284, 5,
                                   30, 0, LayoutCodeMadeNoGeometry);
  m_spMakerLogo = loadEmbeddedImage(String("UI/png/tessaly_logo.png"));
  m_spProductLogo = loadEmbeddedImage(String("UI/png/ormelin_logo.png"));

  // The cast yields null when the dispatcher is not a spectrogram meter, and the panel is then
  // constructed with a null meter.
  addPanel(kSpectrogram,
           std::make_shared<SpectrogramPanel>(frame, this, String("Spectrogram Hud Panel"), global,
                                              dynamic_cast<ScrollingSpectrogram::Meter*>(spectrogram), state));
  addPanel(kSoundField,
           std::make_shared<VectorscopePanel>(frame, this, String("Vectorscope Hud Panel"), plugin, global, state));
  addPanel(kSpectrum, std::make_shared<SpectrumPanel>(frame, this, String("Spectrum Hud Panel"), plugin, state));
  addPanel(kLevels, std::make_shared<LevelPanel>(frame, this, String("Level Hud Panel"), plugin));
  addPanel(kLoudness, std::make_shared<LoudnessPanel>(frame, this, String("Loudness History Panel"), plugin));

  m_pOptionsButton = makeButton(this, "Options Button", "Options", "Launch options dialog", 70, 16);
  m_pPresetButton = makeButton(this, "Preset Button", "Presets", "Launches preset manager", 70, 16);
  m_pHelpButton = makeButton(this, "Help Button", "?", "Launch help dialog", 16, 16);
  m_pOptionsButton->clicked.connect(this, [this]() { optionsRequested(); });
  m_pPresetButton->clicked.connect(this, [this]() { presetsRequested(); });
  m_pHelpButton->clicked.connect(this, [this]() { helpRequested(0u); });

  // Resetting the levels also clears the loudness history.
  auto* levels = static_cast<LevelPanel*>(m_panels[kLevels].get());
  auto* loudness = static_cast<LoudnessPanel*>(m_panels[kLoudness].get());
  levels->reset.connect(this, [loudness]() { loudness->resetHistory(); });

  setBounds(getRect().left, getRect().top, 980, 620);
  buildPartitions();
  updatePanelVisibility();
  layoutPanelTabs();

  if (m_pIsMaximized) m_pIsMaximized->valueChanged.connect(this, [this](const bool&) { applyMaximizeState(); });
  if (m_pMaximizedPanel)
    m_pMaximizedPanel->valueChanged.connect(this, [this](const unsigned&) { applyMaximizeState(); });
  for (unsigned i = 0; i < kPanelCount; ++i)
    if (m_pVisible[i]) m_pVisible[i]->valueChanged.connect(this, [this, i](const bool&) { onPanelVisibleChanged(i); });

  // A restored state that hides every panel shows the first one again.
  if (visiblePanelCount() == 0 && m_pVisible[0]) {
    // addPanel has already connected onPanelTabToggled, so showing the panel here also clears a
    // restored maximised flag before applyMaximizeState reads it.
    ++m_uLastPanelKept;
    m_pVisible[0]->set(true);
  }
  // Connecting to a signal does not replay the current value, so a restored maximised state is
  // applied by hand, after the partitions it is laid out with exist.
  applyMaximizeState();

  if (frame) {
    // onTimer acts on the first firing only, to repaint once. The destructor removes the timer
    // only if that firing has not happened yet.
    m_uTimer = frame->addTimer(this, 0, true);
    m_bTimerPending = true;
  }
}

Overview::~Overview() {
  if (m_bTimerPending && !m_bTimerFired && getFrame()) getFrame()->removeTimer(m_uTimer);
  // The partitions let go of the panels before the panels go.
  for (auto& p : m_partitions) p.reset();
}

Panel* Overview::getPanel(unsigned index) const { return index < kPanelCount ? m_panels[index].get() : nullptr; }

SpacePartition* Overview::getPartition(unsigned index) const {
  return index < kPartitionCount ? m_partitions[index].get() : nullptr;
}

OnOffButton* Overview::getTabButton(unsigned index) const { return index < kPanelCount ? m_tabs[index] : nullptr; }

SpectrogramPanel* Overview::getSpectrogramPanel() const {
  return static_cast<SpectrogramPanel*>(m_panels[kSpectrogram].get());
}

// A panel without a controller counts as hidden. The index is not range-checked here, unlike in
// getPanel, so callers must pass one below kPanelCount.
bool Overview::isPanelVisible(unsigned index) const { return m_pVisible[index] && m_pVisible[index]->get(); }

unsigned Overview::visiblePanelCount() const {
  unsigned n = 0;
  for (unsigned i = 0; i < kPanelCount; ++i) n += isPanelVisible(i) ? 1 : 0;
  return n;
}

// The first panel given for an index keeps the slot; a second one, a null one or an index out of
// range is ignored. The tab and the panel's visibility share one controller, so the tab can show
// the panel again after it was hidden elsewhere.
void Overview::addPanel(unsigned index, const std::shared_ptr<Panel>& panel) {
  if (index >= kPanelCount || m_panels[index] || !panel) return;
  m_panels[index] = panel;
  // Owned by the shared pointer, never by the window tree.
  panel->setDeleteWithParent(false);
  panel->maximizeRequested.connect(this, [this, index]() { onPanelMaximizeRequested(index); });
  panel->minimizeRequested.connect(this, [this, index]() { onPanelMinimizeRequested(index); });

  auto* tab = new OnOffButton(getFrame(), this, String("Panel %1 CheckBox").Arg(index), m_pVisible[index]);
  const String image("UI/png/ModuleTabButton.png");
  tab->setSkins(image, image, image, image, 5, 5, 5, 0);
  tab->setCaptionWithColors(String(kTabCaptions[index]), kTabCaptionColor, kTabCaptionColor, kTabCaptionColor,
                            kTabCaptionColor, 0, 0);
  tab->setDynamicLayout(LayoutCodeMadeNoGeometry);
  tab->setBounds(0, 0, 70, 25);
  tab->setProperty<String>("ToolTip", String("Toggles the visibility of the meter"));
  m_tabs[index] = tab;
  if (m_pVisible[index])
    m_pVisible[index]->valueChanged.connect(this, [this, index](const bool&) { onPanelTabToggled(index); });
  // Must come after both m_panels and m_tabs are filled, because it returns early when either
  // entry is missing.
  applyPanelVisibility(index);
}

// Arranges panels 0 to 3 as a two by two grid. With columns, 0 sits above 1 and 2 above 3, and
// partition 2 puts the pairs side by side; otherwise the pairs are the rows 0, 2 and 1, 3, stacked
// by partition 2. Each panel thus keeps its corner and only the split that crosses the whole grid
// changes.
void Overview::buildPartitions() {
  const bool columns = m_nArrangement == 0;
  auto make = [this](unsigned k, int orientation, std::shared_ptr<PartitionPanel> first,
                     std::shared_ptr<PartitionPanel> second) {
    // The ratio controller belongs to the slot k, not to the partition object, so it carries over
    // when a rebuild replaces the partition.
    auto p = std::make_shared<SpacePartition>(getFrame(), this, String(kPartitionNames[k]), orientation,
                                              std::move(first), std::move(second), m_pRatio[k]);
    p->setDeleteWithParent(false);
    // The new partition has taken its children; the old one may go.
    m_partitions[k] = p;
  };
  make(0, columns ? PartitionStacked : PartitionSideBySide, m_panels[0], columns ? m_panels[1] : m_panels[2]);
  make(1, columns ? PartitionStacked : PartitionSideBySide, columns ? m_panels[2] : m_panels[1], m_panels[3]);
  // The links point at the objects just made, so every rebuild has to set them again before the
  // old partitions are forgotten.
  m_partitions[0]->partner = m_partitions[1].get();
  m_partitions[1]->partner = m_partitions[0].get();
  make(2, columns ? PartitionSideBySide : PartitionStacked, m_partitions[0], m_partitions[1]);
  make(3, PartitionStacked, m_partitions[2], m_panels[4]);
  // The strip, its buttons and the tabs stay above the partitions.
  for (Window* w : {static_cast<Window*>(m_pStrip), static_cast<Window*>(m_pPresetButton),
                    static_cast<Window*>(m_pOptionsButton), static_cast<Window*>(m_pHelpButton)})
    if (w) w->raise();
  for (OnOffButton* tab : m_tabs)
    if (tab) tab->raise();
  if (m_pMenu) m_pMenu->raise();
  layoutChildren();
}

unsigned Overview::partitionOf(unsigned index) const {
  if (index == kLoudness) return 3;
  if (index == kSpectrogram) return 0;
  if (index == kLevels) return 1;
  // The sound field and the spectrum swap partitions with the arrangement.
  const bool columns = m_nArrangement == 0;
  // With columns the sound field gives true == true, so 0, and the spectrum false == true, so 1;
  // in the other arrangement both results flip. This must agree with buildPartitions, as
  // restorePanel uses it to find a panel's home.
  return (index == kSoundField) == columns ? 0 : 1;
}

void Overview::layoutChildren() {
  const int W = getWidth(), H = getHeight();
  const int L = getLeftBorderWidth(), R = getRightBorderWidth(), T = getTopBorderHeight(),
            B = getBottomBorderHeight();
  // Borders that use up the whole width or height leave no room, and the sizes below would come
  // out negative.
  if (W <= L + R || H <= T + B) return;
  // With H = 620 and no top or bottom border, the partitions run from y = 3 to 581 and the strip
  // starts at 586, which leaves a gap of 5.
  if (m_partitions[3]) m_partitions[3]->setBounds(L + 5, T + 3, W - L - R - 8, H - T - B - 42);
  if (m_pStrip) m_pStrip->setBounds(L + 5, H - B - 34, W - L - R - 8, 30);
  // The buttons sit in the strip, centred on its height: at a fixed distance
  // from the overview's bottom edge they would lie under the panels of a
  // frame whose bottom border is narrower than the strip's offset.
  const int buttonY = H - B - 34 + (30 - 16) / 2;
  if (m_pPresetButton) m_pPresetButton->setPosition(117, buttonY);
  if (m_pOptionsButton) m_pOptionsButton->setPosition(201, buttonY);
  if (m_pHelpButton) m_pHelpButton->setPosition(285, buttonY);
  VarnelFrame::layoutChildren();
  layoutPanelTabs();
}

void Overview::layoutPanelTabs() {
  if (!m_pStrip) return;
  int n = 0;
  for (OnOffButton* tab : m_tabs)
    if (tab && tab->isVisible()) ++n;
  const int S = m_pStrip->getRect().left + m_pStrip->getWidth() - 1;
  // Shares the strip's room right of the buttons among the visible tabs, at most 80 wide each.
  // With S = 700 and five tabs, (700 - 50 - 321) / 5 = 65, so they start at 324, 399, 474 and so
  // on. The test for n == 0 avoids a division by zero.
  const int w = n == 0 ? 0 : std::min(80, (S - 10 * n - 321) / n);
  const int H = getHeight(), B = getBottomBorderHeight();
  int x = 324;
  for (OnOffButton* tab : m_tabs) {
    if (!tab || !tab->isVisible()) continue;
    const int h = tab->getHeight();
    tab->setBounds(x, H - B - h - 4, w, h);
    x += w + 10;
  }
}

void Overview::draw(DrawContext& dc) {
  const int W = getWidth(), H = getHeight();
  const unsigned char alpha = getEffectiveAlpha();
  // The background goes first and the logos last, so that the logos lie over whatever the base
  // class draws in the bottom corners.
  dc.fillRect(Rect(getLeftBorderWidth(), W - 1 - getRightBorderWidth(), getTopBorderHeight(),
                   H - 1 - getBottomBorderHeight()),
              1, 0xFF000000u, alpha);
  VarnelFrame::draw(dc);
  if (m_spProductLogo)
    dc.drawDIBits(m_spProductLogo.get(), m_spProductLogo->getRect(), Point(0, H - m_spProductLogo->getHeight()),
                  alpha);
  if (m_spMakerLogo)
    dc.drawDIBits(m_spMakerLogo.get(), m_spMakerLogo->getRect(),
                  Point(W - m_spMakerLogo->getWidth(), H - m_spMakerLogo->getHeight()), alpha);
}

// ---- Visibility ------------------------------------------------------------------

void Overview::onPanelTabToggled(unsigned index) {
  // The last visible panel stays: a hidden one comes straight back.
  if (!isPanelVisible(index) && visiblePanelCount() == 0) {
    ++m_uLastPanelKept;
    m_pVisible[index]->set(true);
    return;
  }
  // Leaving the maximised state comes first: applyMaximizeState then clears m_bMaximized through
  // restorePanel, and applyPanelVisibility reads that flag.
  if (m_pIsMaximized && m_pIsMaximized->get()) m_pIsMaximized->setInOneGesture(false);
  applyPanelVisibility(index);
}

void Overview::applyPanelVisibility(unsigned index) {
  Panel* panel = m_panels[index].get();
  OnOffButton* tab = m_tabs[index];
  if (!panel || !tab) return;
  const bool v = tab->isOn();
  panel->setVisible(v);
  panel->setShown(v);
  // A tab is offered only for a hidden panel, as the means to bring it back. Its change alters the
  // count of visible tabs, so their widths are worked out again.
  tab->setVisible(!(m_bMaximized || v));
  layoutPanelTabs();
}

void Overview::onPanelVisibleChanged(unsigned index) {
  // The value now held: a change turned back inside the signal is already undone.
  if (m_panels[index]) m_panels[index]->setShown(isPanelVisible(index));
}

// While a panel is maximised, minimising means going back to the grid. Otherwise it hides the
// panel, unless that is the only visible one.
void Overview::onPanelMinimizeRequested(unsigned index) {
  if (m_pIsMaximized && m_pIsMaximized->get()) {
    m_pIsMaximized->setInOneGesture(false);
    return;
  }
  if (visiblePanelCount() < 2 || !m_pVisible[index]) return;
  m_pVisible[index]->setInOneGesture(false);
}

// Derives both flags from the tabs. While maximised it also clears the shown flag of the other
// panels, so it has to run again after m_bMaximized is reset to get them back.
void Overview::updatePanelVisibility() {
  for (unsigned j = 0; j < kPanelCount; ++j) {
    Panel* panel = m_panels[j].get();
    if (!panel) continue;
    bool on = m_tabs[j] && m_tabs[j]->isOn();
    if (on && m_bMaximized) on = j == m_uMaximized;
    panel->setVisible(on);
    panel->setShown(on);
  }
}

// ---- Maximising --------------------------------------------------------------------

void Overview::onPanelMaximizeRequested(unsigned index) {
  if (!m_pState) return;
  // The panel is set before the flag. In the other order, applyMaximizeState would first maximise
  // the previously stored panel and then switch.
  m_pState->SetEnumParam(DSP::kUIThread, DSP::HudState::HudState::kMaximizedPanel, index);
  m_pState->SetBoolParam(DSP::kUIThread, DSP::HudState::HudState::kIsPanelMaximized, true);
}

void Overview::applyMaximizeState() {
  if (!m_pIsMaximized || !m_pMaximizedPanel) return;
  const unsigned i = m_pMaximizedPanel->get();
  const bool on = m_pIsMaximized->get();
  if (on) {
    // Both controllers signal here, so the same state can arrive twice; the repeat must not lay
    // everything out again.
    if (m_bMaximized && m_uMaximized == i) return;
    // Switching panels restores the current one with the spectrogram's view
    // kept suspended, so that the view is not made and released again.
    maximizePanel(i);
  } else if (m_bMaximized) {
    restorePanel(m_uMaximized, false);
  }
}

void Overview::setSpectrogramSuspended(bool suspended) {
  if (SpectrogramPanel* s = getSpectrogramPanel()) s->setSpectrogramSuspended(suspended);
}

void Overview::maximizePanel(unsigned index) {
  if (index >= kPanelCount || !m_panels[index]) return;
  // restorePanel resets m_bMaximized and m_uMaximized, so the new values can only be stored after
  // it.
  if (m_bMaximized && m_uMaximized != index) restorePanel(m_uMaximized, true);
  m_panels[index]->setMaximized(true);
  m_bMaximized = true;
  m_uMaximized = index;
  layoutChildren();
  for (unsigned j = 0; j < kPanelCount; ++j)
    if (m_panels[j]) m_panels[j]->setVisible(j == index);
  // Decides the final suspension after a switch: going from the levels to the spectrogram, the
  // view stays suspended through the restore and is released once, here.
  setSpectrogramSuspended(index != kSpectrogram);
  updatePanelVisibility();
  m_panels[index]->layoutChildren();
}

void Overview::restorePanel(unsigned index, bool keepSuspended) {
  if (!m_bMaximized || index >= kPanelCount || !m_panels[index]) return;
  if (keepSuspended) setSpectrogramSuspended(true);
  // Depends on the current arrangement, which toggleArrangement refuses to change while a panel is
  // maximised, so this is still the partition the panel came from.
  SpacePartition* home = m_partitions[partitionOf(index)].get();
  if (home && m_panels[index]->getParent() != home) m_panels[index]->setParent(home);
  for (auto& p : m_partitions)
    if (p) p->updateChildren();
  m_bMaximized = false;
  m_uMaximized = 0;
  layoutChildren();
  m_panels[index]->setMaximized(false);
  for (auto& p : m_panels)
    if (p) p->setVisible(p->isShown());
  if (!keepSuspended) setSpectrogramSuspended(false);
  updatePanelVisibility();
  // The release above ignores whether the spectrogram is visible. Its shown flag is valid only
  // after updatePanelVisibility, so a hidden one is suspended again here.
  if (!m_panels[kSpectrogram]->isShown()) setSpectrogramSuspended(true);
  invalidate();
}

// ---- Arrangement and reset ---------------------------------------------------------

bool Overview::onMouseLeftDoubleClick(const Point& pt, unsigned) {
  // Splitter rectangles are relative to their partition, so both sides are compared in absolute
  // coordinates, edges included.
  const Point at = pt + getAbsolutePosition();
  for (unsigned k = 0; k < kPartitionCount; ++k) {
    SpacePartition* p = m_partitions[k].get();
    if (!p) continue;
    const Rect r = p->getSplitterRect();
    const Point o = p->getAbsolutePosition();
    if (at.x < o.x + r.left || at.x > o.x + r.right || at.y < o.y + r.top || at.y > o.y + r.bottom) continue;
    // The split above the history panel is no part of the grid and has nothing to swap, yet the
    // double click is still consumed.
    if (k != 3) toggleArrangement(p->getSplitPosition());
    break;
  }
  return true;
}

// Swaps the roles of the splits: a, the position of the clicked one, goes to the outer split, and
// the old outer position goes to both inner ones. With a = 200 and the outer split at 500, the
// outer ends at 200 and the inner two at 500.
void Overview::toggleArrangement(int a) {
  if (m_bMaximized || !m_partitions[2]) return;
  // Read before buildPartitions, which replaces the partition that holds this position.
  const int b = m_partitions[2]->getSplitPosition();
  m_nArrangement = 1 - m_nArrangement;
  buildPartitions();
  m_partitions[2]->setSplitPosition(a, true, true);
  m_partitions[0]->setSplitPosition(b, true, true);
  m_partitions[1]->setSplitPosition(b, true, true);
}

bool Overview::onMouseRightPress(const Point&, unsigned) {
  if (m_bMaximized) return true;
  if (!m_pMenu) m_pMenu = new SaffronProperMenu(getFrame(), this, String("Overview Context Menu"));
  // The menu is created once and reused, so old entries are cleared or "Reset Layout" would be
  // added again on each press.
  m_pMenu->clear();
  m_pMenu->addTextItem(String("Reset Layout"), nullptr).connect(this, [this]() { resetLayout(); });
  m_pMenu->popupAt(this, checked_value<Point>());
  return true;
}

// Shows every panel and restores the default ratios, which are set after resetRatio and so decide
// the result. The arrangement itself is left as it is.
void Overview::resetLayout() {
  for (OnOffButton* tab : m_tabs)
    if (tab) tab->setOn(true);
  for (auto& p : m_partitions)
    if (p) p->resetRatio();
  for (unsigned k = 0; k < kPartitionCount; ++k)
    if (m_partitions[k]) m_partitions[k]->setRatio(kDefaultRatios[k]);
  updatePanelVisibility();
}

void Overview::onTimer(unsigned timerId) {
  if (!m_bTimerPending || timerId != m_uTimer || m_bTimerFired) return;
  m_bTimerFired = true;
  invalidate();
}

void Overview::onIdle() {
  // Hidden panels get idle calls too, as visibility is not tested here.
  for (unsigned i : {1u, 0u, 2u, 3u, 4u})
    if (m_panels[i]) m_panels[i]->onIdle();
}

void Overview::layoutPanels() {
  for (auto& p : m_panels)
    if (p) p->layoutChildren();
}

}  // namespace UI
