/*
 * Hosts the scrolling spectrogram, keeps rulers beside its 2D rows and guards its making with a
 * failure flag in the preferences. createSpectrogram() stores 1 and makes the widget; a later
 * draw() checks its OpenGL context, and the next onTick() stores 0, while a failed check goes to
 * fail() and the warning. Signals from the spectrogram and its parameters lead to rebuildRulers(),
 * which ends in a fresh layout. m_spSpectrogram is null while suspended or failed, so code that
 * uses it tests it first.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/SpectrogramArea/SpectrogramArea.h"

#include <algorithm>
#include <cmath>

#include "PluginCore/Plugin.h"
#include "TsBase/Util/ConfigFile.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/HudState.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Varnel.h"
#include "controller/Param.h"
#include "ui/core/NamedEnumTypes.h"
#include "ui/core/SimpleTimer.h"
#include "ui/graphics/DrawContext.h"
#include "ui/views/audio-canvas/AudioCanvas.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/TimeRuler.h"
#include "ui/views/audio-canvas/TimeScale.h"
#include "ui/widgets/controls/Menu.h"
#include "ui/widgets/controls/MultiText.h"
#include "ui/widgets/saffron/SaffronProperPushButton.h"

namespace UI {
inline namespace Varnel {

namespace {

// The index of a name is the value written to "Spectrogram Mag Scale Type" and compared with the
// scale's scaleType, so the order must match that enumeration and kScaleCount must match the
// number of names.
const char* const kScaleNames[] = {"Linear", "Mel", "Bark", "Log", "Extended Log", "Flat Log"};
constexpr unsigned kScaleCount = 6;
const char* const kFailedKey = "OpenGLFailed";
// The "Spectrogram 2D View" value in which the time ruler is hidden.
constexpr unsigned kTile = 1;
constexpr unsigned kWhite = 0xFFFFFFFFu;
constexpr int kWarningGap = 16;
constexpr int kWarningMargin = 4;

// Rounds to the nearest integer, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int roundHalfAway(double v) { return int(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

}  // namespace

// ---- Frequency ruler ----------------------------------------------------------------------

SpectrogramFreqRuler::SpectrogramFreqRuler(AudioCanvas* canvas, Frame* frame, Window* parent, String name,
                                           FreqScale* scale)
    : SaffronFreqRuler(canvas, frame, parent, std::move(name), true, scale, SpectrogramArea::kRulerWidth, false,
                       false) {}

bool SpectrogramFreqRuler::onMouseWheel(const Point&, int, unsigned) { return false; }

// ---- Construction -----------------------------------------------------------------------

SpectrogramArea::SpectrogramArea(Frame* frame, Window* parent, String name, ::DSP::Varnel::Varnel* global,
                                 ScrollingSpectrogram::Meter* meter, ::DSP::HudState::HudState* state,
                                 Factory factory)
    : Window(frame, parent, std::move(name)),
      m_pGlobal(global),
      m_pMeter(meter),
      m_pState(state),
      m_factory(std::move(factory)) {
  // Read once; the canvas keeps this rate for turning seconds into samples. Without a global
  // object or a positive rate, 48000 stands in, so sample counts do not collapse to zero.
  const float rate = global ? global->GetSampleRate() : 0.0f;
  m_spCanvas = std::make_shared<AudioCanvas>(rate > 0.0f ? rate : 48000.0f);
  m_spTimer = std::make_unique<SimpleTimer>([this]() { onTick(); }, kTickMs);
  // A crash in OpenGL before the last spectrogram's first good frame left
  // the flag set.
  if (Util::ConfigFile* prefs = preferences()) m_bFailed = prefs->GetInt(String(kFailedKey), 0) != 0;
  // The stored flag has to be read before this branch, because createSpectrogram() writes 1 over
  // it.
  if (m_bFailed)
    showWarning(true);
  else
    createSpectrogram();
  // A new scroll speed changes the time span, so the rulers are remade; rebuildRulers() also lays
  // them out again.
  if (Controller::ControllerSet* cs = state ? state->GetControllerSet() : nullptr)
    if (Controller::EnumParam* speed = cs->getEnumController(String("Spectrogram Scroll Speed")))
      m_connections.emplace_back(speed->valueChanged.connect(this, [this](const unsigned&) { rebuildRulers(); }));
}

SpectrogramArea::~SpectrogramArea() {
  // Connections and timer go first, so that no parameter change or tick reaches an area that is
  // half taken down. The rulers go before the spectrogram, whose frequency scale they were given
  // as a raw pointer. spectrogramDestroying is not emitted on this path.
  m_connections.clear();
  m_spTimer.reset();
  m_spMenu.reset();
  m_spScaleMenu.reset();
  dropRulers();
  m_spSpectrogram.reset();
  // Closed before its first frame without a crash: nothing to warn about.
  if (m_bAwaitingContext) {
    // An exception that left a destructor would end the program, so a failed write is dropped
    // here.
    try {
      storeFailed(0);
    } catch (...) {
    }
  }
}

std::unique_ptr<ScrollingSpectrogram> SpectrogramArea::makeSpectrogram() {
  if (m_factory) return m_factory(this);
  return std::make_unique<ScrollingSpectrogram>(getFrame(), this, m_pGlobal, m_pMeter, m_pState);
}

// Null when there is no global object or its host is not a Plugin. The flag is then neither read
// nor stored, and the area starts as if it were 0.
Util::ConfigFile* SpectrogramArea::preferences() const {
  Plugin* plugin = m_pGlobal ? dynamic_cast<Plugin*>(m_pGlobal->GetHost()) : nullptr;
  return plugin ? &plugin->GetPreferences() : nullptr;
}

// Synchronize() follows at once because the value has to outlast a crash in the steps that come
// next.
void SpectrogramArea::storeFailed(int value) {
  if (Util::ConfigFile* prefs = preferences()) {
    prefs->SetInt(String(kFailedKey), value);
    prefs->Synchronize();
  }
}

// A missing state, controller set or parameter counts as 3D: the spectrogram fills the area and
// has no rulers.
bool SpectrogramArea::is2D() const {
  Controller::ControllerSet* cs = m_pState ? m_pState->GetControllerSet() : nullptr;
  Controller::BoolParam* p = cs ? cs->getBoolController(String("Spectrogram Is 2D")) : nullptr;
  return p && p->get();
}

unsigned SpectrogramArea::viewMode() const {
  Controller::ControllerSet* cs = m_pState ? m_pState->GetControllerSet() : nullptr;
  Controller::EnumParam* p = cs ? cs->getEnumController(String("Spectrogram 2D View")) : nullptr;
  return p ? p->get() : 0u;
}

// ---- Spectrogram life ---------------------------------------------------------------------

void SpectrogramArea::createSpectrogram() {
  // Also protects a live spectrogram from being replaced when the call is repeated.
  if (m_spSpectrogram) return;
  m_bFailed = false;
  showWarning(false);
  // Cleared by the first good frame; left set by a crash before it.
  storeFailed(1);
  m_bAwaitingContext = true;
  m_bContextChecked = false;
  // Made only after the flag is stored, so a crash inside the maker already leaves a 1 behind.
  m_spSpectrogram = makeSpectrogram();
  connectSpectrogram();
  layoutChildren();
  // These handlers capture the area and not the spectrogram, so they are connected once for the
  // area's life. Connecting at each suspend and resume would add duplicates, and one parameter
  // change would then rebuild the rulers several times.
  if (!m_bViewConnections) {
    m_bViewConnections = true;
    if (Controller::ControllerSet* cs = m_pState ? m_pState->GetControllerSet() : nullptr) {
      if (Controller::BoolParam* p = cs->getBoolController(String("Spectrogram Is 2D")))
        m_connections.emplace_back(p->valueChanged.connect(this, [this](const bool&) {
          if (!m_spSpectrogram) return;
          rebuildRulers();
          layoutChildren();
        }));
      if (Controller::EnumParam* p = cs->getEnumController(String("Spectrogram 2D View")))
        m_connections.emplace_back(p->valueChanged.connect(this, [this](const unsigned&) {
          rebuildRulers();
          layoutChildren();
        }));
    }
  }
  // Emitted last, so listeners find the spectrogram connected and laid out.
  spectrogramCreated();
}

// The signals belong to the spectrogram object, so this runs once for each new one.
void SpectrogramArea::connectSpectrogram() {
  ScrollingSpectrogram* s = m_spSpectrogram.get();
  s->frequencyScaleChanged.connect(this, [this]() {
    rebuildRulers();
    layoutChildren();
  });
  // rebuildRulers() makes no rulers until there is a renderer, so this is where they first appear
  // after a creation. Clearing the flag lets the next tick repaint them once.
  s->rendererCreated.connect(this, [this]() {
    rebuildRulers();
    m_bRulersRepainted = false;
  });
  s->planeSourceChanged.connect(this, [this]() { rebuildRulers(); });
}

void SpectrogramArea::setSuspended(bool suspended) {
  if (suspended == m_bSuspended) return;
  // Stored before the failure test, so the wish is remembered even when nothing can be destroyed
  // or made.
  m_bSuspended = suspended;
  if (m_bFailed) return;
  if (suspended) {
    if (!m_spSpectrogram) return;
    destroySpectrogram();
    // With the spectrogram gone this only drops the rulers.
    rebuildRulers();
  } else {
    if (m_spSpectrogram) return;
    createSpectrogram();
  }
  suspendedChanged(suspended);
  layoutChildren();
}

void SpectrogramArea::destroySpectrogram() {
  if (!m_spSpectrogram) return;
  spectrogramDestroying();
  m_spSpectrogram.reset();
  // A suspend before the first frame is no failure.
  if (m_bAwaitingContext) {
    m_bAwaitingContext = false;
    storeFailed(0);
  }
}

void SpectrogramArea::fail() {
  // Cleared first, so that destroySpectrogram() does not take this for a harmless suspend and
  // store 0. The 1 stored afterwards makes the next construction start in the warning state.
  m_bAwaitingContext = false;
  destroySpectrogram();
  storeFailed(1);
  dropRulers();
  m_bFailed = true;
  showWarning(true);
  layoutChildren();
  invalidate();
}

// After a draw pass the widget has made its view, when it could.
void SpectrogramArea::checkContext() {
  // Called after each draw, but once a check has passed, m_bContextChecked keeps it from running
  // again for the same spectrogram.
  if (!m_spSpectrogram || !m_bAwaitingContext || m_bContextChecked) return;
  // While the widget is hidden or the frame has no native view, a missing OpenGL view proves
  // nothing, so the check waits for a later draw.
  if (!m_spSpectrogram->isVisible() || !getFrame() || !getFrame()->getNativeView()) return;
  Native::OpenGLView* view = m_spSpectrogram->getView();
  if (!view) {
    fail();
    return;
  }
  // A context that is not current may still be usable: it is made current as a trial and released
  // again, so that the check leaves none bound.
  if (!view->isContextCurrent()) {
    if (!m_spSpectrogram->makeCurrent()) {
      fail();
      return;
    }
    m_spSpectrogram->clearCurrent();
  }
  m_bContextChecked = true;
}

void SpectrogramArea::onTick() {
  // Runs once after each renderer creation, on the first tick that finds a time ruler.
  if (m_spTimeRuler && !m_bRulersRepainted) {
    m_bRulersRepainted = true;
    ++m_uRulerRepaints;
    m_spTimeRuler->invalidate();
    for (const auto& r : m_freqRulers)
      if (r) r->invalidate();
  }
  if (!m_spSpectrogram || m_bSuspended) return;
  m_spSpectrogram->NonAudioTick();
  // Reached only after a draw passed the context check and NonAudioTick() returned, so a crash in
  // either still leaves the stored 1.
  if (m_bAwaitingContext && m_bContextChecked) {
    m_bAwaitingContext = false;
    storeFailed(0);
  }
  // Row heights change from tick to tick during the animation, and the rulers have to follow them.
  if (m_spSpectrogram && m_spSpectrogram->isLayoutAnimating()) layout2D();
}

// ---- Layout ---------------------------------------------------------------------------------

void SpectrogramArea::layoutChildren() {
  const int W = getWidth(), H = getHeight();
  if (m_spWarning && m_spWarning->isVisible()) {
    // The text's height depends on its width, so the width is set first, the height fitted to the
    // lines, and only then is the box centred. In an 800 by 400 area with text 40 high, the width
    // is 400, the text sits at 200, 180 and the button at 200, 236 with the same size. The lower
    // limit of 1 keeps a tiny area from giving a zero width.
    m_spWarning->setBounds(0, 0, std::max(1, W / 2), m_spWarning->getHeight());
    m_spWarning->fitHeightToLines();
    const int w = m_spWarning->getWidth(), h = m_spWarning->getHeight();
    const int x = (W - w) / 2, y = (H - h) / 2;
    m_spWarning->setBounds(x, y, w, h);
    if (m_spReEnable) m_spReEnable->setBounds(x, y + h + kWarningGap, w, h);
  }
  if (!m_spSpectrogram) return;
  if (is2D())
    layout2D();
  else
    m_spSpectrogram->setBounds(0, 0, W, H);
}

// Places the plot, the time ruler below it and the frequency rulers to its right. Does nothing in
// 3D, so the tick and rebuildRulers() need no test of their own.
void SpectrogramArea::layout2D() {
  if (!is2D()) return;
  const int W = getWidth(), H = getHeight();
  const int plotW = W - kRulerWidth, plotH = H - kTimeRulerHeight;
  if (m_spSpectrogram) m_spSpectrogram->setBounds(0, 0, plotW, plotH);
  if (m_spTimeRuler) m_spTimeRuler->setBounds(0, plotH, plotW, kTimeRulerHeight);
  if (!m_spSpectrogram) return;
  std::vector<std::pair<float, float>> rows;
  m_spSpectrogram->getRowExtents(rows);
  // rebuildRulers() comes back here through layoutChildren(); the counts agree by then, which ends
  // the nesting. Without a renderer it leaves no rulers, so the counts may still differ and the
  // placement below is skipped.
  if (rows.size() != m_freqRulers.size()) {
    rebuildRulers();
    if (!m_spSpectrogram) return;
    rows.clear();
    m_spSpectrogram->getRowExtents(rows);
  }
  if (rows.size() == m_freqRulers.size()) {
    int y = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
      // The row's second value is a height on a scale where 2 is the whole plot: with plotH 400, a
      // value of 1 gives 200 pixels. Adding up the rounded heights in y makes each ruler start
      // where the last one ended.
      const int h = roundHalfAway(double(plotH) * double(rows[i].second) * 0.5);
      if (m_freqRulers[i]) m_freqRulers[i]->setBounds(plotW, y, kRulerWidth, h);
      y += h;
    }
  }
  // The visible time is turned into samples: 10 seconds at 48000 give a length of 480000 and a
  // view from 0 to 479999.
  if (m_spTimeScale && m_spTimeRuler) {
    m_spTimeScale->setPixelLength(m_spTimeRuler->getWidth());
    const value_range<float> range = m_spSpectrogram->getTimeRange();
    const int64_t n = int64_t(double(range.max - range.min) * double(m_spCanvas->getSampleRate()));
    m_spTimeScale->setLength(uint64_t(std::max<int64_t>(0, n)));
    m_spTimeScale->setViewRange(TimeScale::SampleRange(0, n - 1), false);
  }
}

// ---- Rulers ---------------------------------------------------------------------------------

void SpectrogramArea::dropRulers() {
  // Rulers are removed from the window before their pointers are released, and the time ruler goes
  // before the scale it was given.
  for (auto& r : m_freqRulers)
    if (r) removeChild(r.get());
  m_freqRulers.clear();
  if (m_spTimeRuler) removeChild(m_spTimeRuler.get());
  m_spTimeRuler.reset();
  m_spTimeScale.reset();
}

void SpectrogramArea::rebuildRulers() {
  // May be called in any state: when rulers make no sense, the old ones are dropped.
  if (!m_spSpectrogram || !is2D() || !m_spSpectrogram->hasRenderer()) {
    dropRulers();
    return;
  }
  std::vector<std::pair<float, float>> rows;
  m_spSpectrogram->getRowExtents(rows);
  // Surplus rulers must leave the window before resize() releases them. Growing leaves null
  // entries, hence the null tests in the loops.
  for (size_t i = rows.size(); i < m_freqRulers.size(); ++i)
    if (m_freqRulers[i]) removeChild(m_freqRulers[i].get());
  m_freqRulers.resize(rows.size());
  // Rulers are remade and not reused, so each gets the scale that getFreqScale() returns now.
  for (size_t i = 0; i < rows.size(); ++i) {
    if (m_freqRulers[i]) removeChild(m_freqRulers[i].get());
    auto ruler = std::make_shared<SpectrogramFreqRuler>(m_spCanvas.get(), getFrame(), this,
                                                        String("Freq Ruler %1").Arg(int(i)),
                                                        m_spSpectrogram->getFreqScale());
    ruler->setDynamicLayout(LayoutCodeMadeNoGeometry);
    ruler->edgeLine = true;
    if (Text* caption = ruler->getCaption()) caption->hide();
    ruler->setAlpha(kRulerAlpha);
    ruler->rightClick.connect(this, [this]() { showFrequencyScaleMenu(); });
    m_freqRulers[i] = std::move(ruler);
  }
  // Ten seconds is only a starting length; layout2D() replaces it with the spectrogram's own time
  // range.
  const int64_t length = int64_t(m_spCanvas->getSampleRate() * 10.0f);
  m_spTimeScale = std::make_shared<TimeScale>(String("Time Scale"), -1, -1, false);
  m_spTimeScale->setLength(uint64_t(length));
  m_spTimeScale->setViewRange(TimeScale::SampleRange(0, length - 1), false);
  if (m_spTimeRuler) removeChild(m_spTimeRuler.get());
  m_spTimeRuler = std::make_shared<TimeRuler>(m_spCanvas.get(), getFrame(), this, String("Time Ruler"),
                                              m_spTimeScale.get(), TimeRuler::Seconds, checked_value<unsigned int>());
  m_spTimeRuler->setDynamicLayout(LayoutCodeMadeNoGeometry);
  m_spTimeRuler->setEnabled(false);
  m_spTimeRuler->setOpaque(false);
  m_spTimeRuler->setUnitLabelVisible(false);
  m_spTimeRuler->setAlpha(kRulerAlpha);
  const checked_value<unsigned int> primary = getPaletteColor(String("TouchscreenPrimaryColor"));
  const unsigned color = primary.valid() ? primary.get() : 0xFF000000u;
  m_spTimeRuler->setTickColor(color);
  m_spTimeRuler->setLabelColor(color);
  // Hidden in this view, but layout2D() still keeps its strip free below the plot.
  m_spTimeRuler->setVisible(viewMode() != kTile);
  // The new rulers have no bounds until this call.
  layoutChildren();
}

void SpectrogramArea::showFrequencyScaleMenu() {
  if (!m_spMenu) m_spMenu = std::make_unique<Menu>(getFrame(), nullptr, String("Spectrogram Area Menu"), MenuStyle::Framed);
  if (!m_spScaleMenu)
    m_spScaleMenu =
        std::make_unique<Menu>(getFrame(), nullptr, String("Spectrogram Area Scale Menu"), MenuStyle::Framed);
  // Both menus are kept between uses and refilled each time, so the mark follows the present scale
  // type. Without a spectrogram no entry is marked.
  m_spMenu->close();
  m_spMenu->clear();
  m_spScaleMenu->close();
  m_spScaleMenu->clear();
  const FreqScale* scale = m_spSpectrogram ? m_spSpectrogram->getFreqScale() : nullptr;
  const checked_value<unsigned> current = scale ? checked_value<unsigned>(unsigned(scale->scaleType))
                                                : checked_value<unsigned>();
  for (unsigned i = 0; i < kScaleCount; ++i) {
    // The current type is marked as the other ruler menus mark it.
    const String name(kScaleNames[i]);
    const String text = current.valid() && current.get() == i ? String("< %1 >").Arg(name) : name;
    m_spScaleMenu->addTextItem(text, nullptr).connect(this, [this, i]() { setScaleType(i); });
  }
  m_spMenu->addTextItem(String("Frequency &Scale"), m_spScaleMenu.get());
  m_spMenu->popupAt(this, checked_value<Point>());
}

// The choice goes to the parameter and not to the spectrogram; the rulers change when the
// spectrogram reports frequencyScaleChanged.
void SpectrogramArea::setScaleType(unsigned type) {
  if (type >= kScaleCount) return;
  Controller::ControllerSet* cs = m_pState ? m_pState->GetControllerSet() : nullptr;
  if (Controller::EnumParam* p = cs ? cs->getEnumController(String("Spectrogram Mag Scale Type")) : nullptr)
    p->setInOneGesture(type);
}

// ---- Warning state --------------------------------------------------------------------------

void SpectrogramArea::showWarning(bool shown) {
  if (!shown) {
    if (m_spWarning) m_spWarning->hide();
    if (m_spReEnable) m_spReEnable->hide();
    return;
  }
  // Made at the first warning and afterwards only hidden, so a click on the button does not
  // destroy it while its own signal is running.
  if (!m_spWarning) {
    m_spWarning = std::make_shared<MultiText>(
        getFrame(), this, String("Crash warning text"),
        String("Tavro has detected a previous failure possibly related to OpenGL.\n"
               "As a precaution, the spectrogram has been disabled."),
        checked_value<unsigned int>(), true, JustificationCenter, LayoutCodeMadeNoGeometry,
        checked_value<unsigned int>(kWhite));
    m_spReEnable = std::make_shared<SaffronProperPushButton>(getFrame(), this, String("ReEnable"),
                                                            String("Re-enable spectrogram"));
    m_spReEnable->setDynamicLayout(LayoutCodeMadeNoGeometry);
    m_spReEnable->clicked.connect(this, [this]() { createSpectrogram(); });
  }
  m_spWarning->show();
  m_spReEnable->show();
  // Comes after show(), since layoutChildren() places the notice only when it is visible.
  layoutChildren();
}

void SpectrogramArea::draw(DrawContext& dc) {
  // Drawn before the children, so that the text lies on top of its box.
  if (m_spWarning && m_spWarning->isVisible()) {
    const Rect& r = m_spWarning->getRect();
    const Rect box(r.left - kWarningMargin, r.right + kWarningMargin, r.top - kWarningMargin,
                   r.bottom + kWarningMargin);
    dc.fillRect(box, 1, 0xFF000000u, 255);
    dc.fillRect(box, 0, kWhite, 255);
  }
  Window::draw(dc);
  // Has to follow Window::draw(): a failure destroys the spectrogram, which must not happen while
  // the children are being drawn.
  checkContext();
}

}  // namespace Varnel
}  // namespace UI
