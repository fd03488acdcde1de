/*
 * Lays out a spectrum plot with a frequency ruler below it and a magnitude ruler to its right, and
 * adds a readout of level and frequency under the mouse. One construction path serves both area
 * constructors: it makes the scales first, since rulers, view, overlay and readout all receive
 * pointers to them. Ruler changes make the view map its values again, while right clicks on a
 * ruler open a menu whose choice goes to that axis's scale and, for a scale type, to the
 * preferences. Parameter changes drive only the readout's visibility.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrum/SpectrumArea.h"

#include "PluginCore/Plugin.h"
#include "PluginCore/PluginDSPSet.h"
#include "TsBase/Util/ConfigFile.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrum/SpectrumView.h"
#include "controller/Param.h"
#include "ui/cocoa/Menu.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Frame.h"
#include "ui/views/audio-canvas/AudioCanvas.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/saffron/SaffronFreqRuler.h"
#include "ui/widgets/saffron/SaffronMagRuler.h"

namespace UI {
inline namespace Varnel {

namespace {

const char* const kMagScaleTypeKey = "SpectrumMagScaleType";
const char* const kFreqScaleTypeKey = "SpectrumFreqScaleType";
const int kDefaultMagScaleType = 0;
const int kDefaultFreqScaleType = 5;
// The magnitude types the menu offers; the scale's linear law is not one.
const unsigned kMagScaleTypes = 3;
const unsigned kFreqScaleTypes = 6;
// "Maximized Panel" of the spectrum panel.
const unsigned kSpectrumPanelIndex = 2;
// The readout's right edge lies this far left of the area's last column.
const int kReadoutRightInset = 40;
const int kReadoutTop = 5;

::DSP::ElementDispatcher* element(Plugin* plugin, const char* name) {
  return plugin ? plugin->GetDSPSet().GetElement(String(name)) : nullptr;
}

// Forces full alpha, so a palette colour that is missing and falls back to 0 becomes opaque black
// instead of transparent.
unsigned int opaque(unsigned int color) { return color | 0xFF000000u; }

Controller::ControllerSet* controls(::DSP::ElementDispatcher* e) { return e ? e->GetControllerSet() : nullptr; }

// A missing element or controller set comes back as null here and in the two lookups below;
// callers test the parameter itself and need not know which step failed.
Controller::FloatParam* floatParam(::DSP::ElementDispatcher* e, const char* name) {
  Controller::ControllerSet* cs = controls(e);
  return cs ? cs->getFloatController(String(name)) : nullptr;
}

Controller::BoolParam* boolParam(::DSP::ElementDispatcher* e, const char* name) {
  Controller::ControllerSet* cs = controls(e);
  return cs ? cs->getBoolController(String(name)) : nullptr;
}

Controller::EnumParam* enumParam(::DSP::ElementDispatcher* e, const char* name) {
  Controller::ControllerSet* cs = controls(e);
  return cs ? cs->getEnumController(String(name)) : nullptr;
}

// A menu of scale types with the current one checked, a separator and the
// full zoom out, which answers its position.
std::shared_ptr<Native::PopupMenu> scaleMenu(const char* title, unsigned count, String (*name)(unsigned),
                                             unsigned current) {
  std::shared_ptr<Native::PopupMenu> menu(Native::createPopupMenu());
  std::shared_ptr<Native::PopupMenu> types(Native::createPopupMenu());
  if (!menu || !types) return nullptr;
  // Type items carry explicit identifiers from kFirstTypeItem on, so type 1 answers 4. They start
  // above the position of the zoom item, which keeps the two kinds of answer apart.
  for (unsigned t = 0; t < count; ++t)
    types->addItem(false, name(t), t == current, 0, 0, nullptr, checked_value<unsigned int>(),
                   checked_value<unsigned int>(SpectrumArea::kFirstTypeItem + t));
  menu->addItem(false, String(title), false, 0, 0, types);
  menu->appendSeparator();
  // This item has no identifier of its own and sits at position 2, after the submenu (0) and the
  // separator (1). kZoomOutItem must change with it if rows are added above.
  menu->addItem(false, String("Zoom &Out Full"));
  return menu;
}

String magTypeName(unsigned t) { return MagScaleTypeName(static_cast<MagScaleType>(t)); }
String freqTypeName(unsigned t) { return FreqScaleTypeName(static_cast<FreqScaleType>(t)); }

// An invalid result means that there was no menu or no frame to show it in; the apply methods
// treat such a result as no choice.
checked_value<unsigned int> popUpAtMouse(Window& owner, Native::PopupMenu* menu) {
  Frame* frame = owner.getFrame();
  if (!menu || !frame) return checked_value<unsigned int>();
  return menu->popUp(frame->getNativeView(), Native::getMouseScreenPosition());
}

}  // namespace

// ---- Readout ------------------------------------------------------------------

SpectrumReadout::SpectrumReadout(Frame* frame, Window* parent, String name, TavroSpectrumUI* spectrumView,
                                 FreqScale* freqScale, MagScale* magScale)
    : Window(frame, parent, std::move(name)), m_pView(spectrumView), m_pFreqScale(freqScale), m_pMagScale(magScale) {
  setDynamicLayout(LayoutCodeMadeNoGeometry);
  // Sized for the widest text: 11 + 4 + 9 + 3 characters.
  const String widest = String("%1 dB %1 Hz").Arg(String("           ")).Arg(String("         "));
  // The label is created with the widest text so that its initial size can fix the size of the
  // whole readout below. The text is cleared only after that size has been taken.
  m_pLabel = new Text(frame, this, String("Readout"), widest, checked_value<unsigned int>(), LayoutCodeMadeNoGeometry,
                      checked_value<Point>(), checked_value<unsigned int>(), checked_value<String>(), true);
  m_pLabel->setBounds(0, 0, m_pLabel->getWidth(), m_pLabel->getHeight());
  m_pLabel->setProperty<unsigned int>("Color", opaque(getPaletteColor(String("TextColor")).value_or(0u)));
  m_pLabel->setPreRendered(true);
  setFixedSize(m_pLabel->getWidth(), m_pLabel->getHeight());
  setEnabled(false);
  setLabelText(String());
  // Without a frame the timer id stays 0, which the destructor takes as nothing to remove.
  if (frame) m_uTimer = frame->addTimer(this, 0, false);
  // The signal's point is ignored: update() asks the frame for the mouse position, so timer passes
  // and mouse moves go through the same comparison.
  if (m_pView) m_pView->mouseMoveSignal.connect(this, [this](Point, unsigned) { update(); });
}

SpectrumReadout::~SpectrumReadout() {
  // The timer is removed only if the frame still knows it, because the frame would otherwise keep
  // calling a readout that is gone.
  if (Frame* frame = getFrame(); frame && m_uTimer && frame->hasTimer(m_uTimer)) frame->removeTimer(m_uTimer);
}

void SpectrumReadout::onTimer(unsigned) { update(); }

// Turns the mouse position into plot coordinates, compares it with the last one handled and
// rewrites the label only on a change. A hidden readout returns before touching the remembered
// state.
void SpectrumReadout::update() {
  Frame* frame = getFrame();
  if (!frame || !m_pView || !isShowing()) return;
  const Point m = frame->getMousePosition();
  const Point l = m - m_pView->getAbsolutePosition();
  // Both ends are inclusive: in a view 372 wide, columns 0 to 371 count as inside.
  const bool inside = 0 <= l.x && l.x <= m_pView->getWidth() - 1 && 0 <= l.y && l.y <= m_pView->getHeight() - 1;
  // Two cases need no work: still outside, wherever the mouse went, or still inside at the same
  // point. Crossing the edge passes in either direction, which is what clears the text on leaving.
  if (inside == m_bLastInside && (!inside || m == m_lastMouse)) return;
  m_lastMouse = m;
  m_bLastInside = inside;
  if (inside && m_pFreqScale && m_pMagScale) {
    m_frequency = checked_value<float>(float(m_pFreqScale->getFreqAtPixel(0, true, l.x)));
    m_magnitude = checked_value<float>(float(m_pMagScale->getMagAtPixel(true, l.y)));
  } else {
    // Invalid values, not zeros, mark the mouse as outside, since 0 dB is a real level; the label
    // then becomes empty.
    m_frequency = checked_value<float>();
    m_magnitude = checked_value<float>();
  }
  const bool valid = m_frequency.valid() && m_magnitude.valid();
  setLabelText(valid ? String("%1 dB %1 Hz")
                           .Arg(m_magnitude.get(), 1, checked_value<char>('f'))
                           .Arg(m_frequency.get(), 0, checked_value<char>('f'))
                     : String());
  ++m_uTextUpdates;
}

// Keeps the right edge in place while the width follows the text. The old rectangle must be read
// before the text changes. Its right column is inclusive: with a right edge at 99 and a new width
// of 60 the label starts at 99 - 60 + 1 = 40.
void SpectrumReadout::setLabelText(const String& text) {
  const Rect old = m_pLabel->getRect();
  m_pLabel->setText(text);
  const int w = m_pLabel->getWidth();
  m_pLabel->setBounds(old.right - w + 1, old.top, w, old.height());
}

// ---- Area ---------------------------------------------------------------------

SpectrumArea::SpectrumArea(Frame* frame, Window* parent, String name, Plugin* plugin)
    : Window(frame, parent, std::move(name)),
      m_pPlugin(plugin),
      m_pSpectrum(dynamic_cast<SpectrumElement*>(element(plugin, "Spectrum"))),
      m_pState(element(plugin, "State")),
      m_pSpectrumState(element(plugin, "Spectrum State")),
      m_fSampleRate(plugin ? plugin->GetSampleRate() : 48000.0f),
      m_pPreferences(plugin ? &plugin->GetPreferences() : nullptr) {
  construct();
}

SpectrumArea::SpectrumArea(Frame* frame, Window* parent, String name, SpectrumElement* spectrum,
                           ::DSP::ElementDispatcher* state, ::DSP::ElementDispatcher* spectrumState, float sampleRate,
                           Util::ConfigFile* preferences)
    : Window(frame, parent, std::move(name)),
      m_pSpectrum(spectrum),
      m_pState(state),
      m_pSpectrumState(spectrumState),
      m_fSampleRate(sampleRate),
      m_pPreferences(preferences) {
  construct();
}

SpectrumArea::~SpectrumArea() {
  // The windows that use the scales go before the scales do.
  delete m_pReadout;
  // The canvas and the scales are unique_ptr members and outlive this body, so each window can
  // still reach them while it is destroyed. The overlay was given both rulers and therefore goes
  // before them.
  delete m_pOverlay;
  delete m_pView;
  delete m_pFreqRuler;
  delete m_pMagRuler;
}

// Builds everything in dependency order: canvas, scales, rulers, stored scale types, view,
// overlay, readout and finally the parameter connections. Moving a window ahead of the objects it
// is given would hand it a null pointer.
void SpectrumArea::construct() {
  Frame* frame = getFrame();
  m_canvas.reset(new AudioCanvas(m_fSampleRate));

  Controller::FloatParam* magMin = floatParam(m_pState, "Spectrum Magnitude Range Minimum");
  Controller::FloatParam* magMax = floatParam(m_pState, "Spectrum Magnitude Range Maximum");
  m_magScale.reset(new MagScale(String("Spectrum Magnitude Scale"), magMin, magMax));
  // One missing limit is enough to use the local ranges. With both present nothing is set here, so
  // the range held by the state's parameters is not overwritten.
  if (!magMin || !magMax) {
    // Own parameters with the ranges the state's would give.
    m_magScale->setParamRange(value_range<float>(-180.0f, 0.0f));
    m_magScale->setDefaults(value_range<float>(-130.0f, 0.0f));
    m_magScale->setRange(value_range<float>(-130.0f, 0.0f), true, false);
  }
  Controller::FloatParam* freqMin = floatParam(m_pState, "Spectrum Frequency Range Minimum");
  Controller::FloatParam* freqMax = floatParam(m_pState, "Spectrum Frequency Range Maximum");
  m_freqScale.reset(new FreqScale(String("Frequency Scale"), false, freqMin, freqMax));
  if (!freqMin || !freqMax) {
    m_freqScale->setLimits(value_range<float>(20.0f, 20000.0f));
    m_freqScale->setDefaults(value_range<float>(20.0f, 20000.0f));
    m_freqScale->setRange(value_range<float>(20.0f, 20000.0f), true);
  }
  m_freqScale->laneCount = 1;
  // This type stands unless the preference read below replaces it; a negative stored value leaves
  // it in place.
  m_freqScale->setScaleType(FreqScaleType::ExtendedLog);

  m_pMagRuler = new SaffronMagRuler(m_canvas.get(), frame, this, String("Spectrum Magnitude Ruler"), m_magScale.get(),
                                    false, kMagRulerWidth, false, false, false, false, false);
  m_pMagRuler->edgeLine = true;
  m_pMagRuler->setProperty<bool>("Shadows Visible", false);
  m_pMagRuler->rightClick.connect(this, [this]() { showMagnitudeMenu(); });

  m_pFreqRuler = new SaffronFreqRuler(m_canvas.get(), frame, this, String("Spectrum Freq Ruler"), false,
                                      m_freqScale.get(), kFreqRulerHeight, false, false);
  m_pFreqRuler->edgeLine = true;
  m_pFreqRuler->shadows = false;
  m_pFreqRuler->setAlpha(128);
  m_pFreqRuler->rightClick.connect(this, [this]() { showFrequencyMenu(); });

  const int magType = m_pPreferences ? m_pPreferences->GetInt(String(kMagScaleTypeKey), kDefaultMagScaleType)
                                     : kDefaultMagScaleType;
  // A stored number outside 0 to 2 is ignored, and the scale keeps the type it was built with.
  if (magType >= 0 && unsigned(magType) < kMagScaleTypes) m_magScale->setScaleType(static_cast<MagScaleType>(magType));
  const int freqType = m_pPreferences ? m_pPreferences->GetInt(String(kFreqScaleTypeKey), kDefaultFreqScaleType)
                                      : kDefaultFreqScaleType;
  if (freqType >= 0) m_freqScale->setScaleType(static_cast<FreqScaleType>(freqType));

  m_pView = new TavroSpectrumUI(frame, this, String("Spectrum"), m_pSpectrum, m_freqScale.get(), m_fSampleRate,
                                m_magScale.get());
  m_pView->setDynamicLayout(LayoutCodeMadeNoGeometry);
  m_pView->setProperty<unsigned int>("Color", opaque(getPaletteColor(String("TouchscreenPrimaryColor")).value_or(0u)));
  m_pView->lower();
  // The view caches the column of every value and holds its peaks as pixel rows. Both depend on
  // the scales, so a change reported by either ruler has to rebuild them.
  m_pFreqRuler->layoutChanged.connect(m_pView, [view = m_pView]() { view->onScaleChanged(); });
  m_pMagRuler->layoutChanged.connect(m_pView, [view = m_pView]() { view->onScaleChanged(); });

  m_pOverlay = new Overlay(frame, this, String("Hud EQ Gridline Overlay"), m_pFreqRuler, m_freqScale.get(),
                           m_pMagRuler, m_magScale.get());
  const Rect v = m_pView->getRect();
  m_pOverlay->setBounds(v.left, v.top, v.width(), v.height());
  m_pOverlay->raise();
  m_pOverlay->showZeroLine = false;
  m_pOverlay->invalidate();
  m_pOverlay->pressed.connect(m_pView, [view = m_pView]() { view->resetPeakHoldAndAveraging(); });
  // Grid under the spectrum: presses the view does not take reach the overlay.
  m_pView->raise();

  // The readout is a child of the area's parent, not of the area, which is why layoutChildren()
  // places it in frame coordinates and the destructor deletes it explicitly.
  m_pReadout = new SpectrumReadout(frame, getParent(), String("Hud Spectrum Readout"), m_pView, m_freqScale.get(),
                                   m_magScale.get());
  // Owned by the area, which goes with the panel.
  m_pReadout->setDeleteWithParent(false);

  m_pReadoutSwitch = boolParam(m_pSpectrumState, "Readout");
  m_pIsMaximized = boolParam(m_pState, "Is Panel Maximized");
  m_pMaximizedPanel = enumParam(m_pState, "Maximized Panel");
  // Any of these three parameters may be null, in which case its connection is skipped and
  // updateReadoutVisibility() keeps the readout hidden.
  if (m_pReadoutSwitch) m_pReadoutSwitch->valueChanged.connect(this, [this](const bool&) { updateReadoutVisibility(); });
  if (m_pIsMaximized) m_pIsMaximized->valueChanged.connect(this, [this](const bool&) { updateReadoutVisibility(); });
  if (m_pMaximizedPanel)
    m_pMaximizedPanel->valueChanged.connect(this, [this](const unsigned&) { updateReadoutVisibility(); });
  // The signals report later changes only, so the initial state has to be applied by hand.
  updateReadoutVisibility();
}

// The rulers keep their thickness and the view gets the rest. At 400 x 300 with rulers of 28 and
// 19 pixels the view is 372 x 281, the frequency ruler starts at row 281, the magnitude ruler at
// column 372, and the corner where they would meet stays free.
void SpectrumArea::layoutChildren() {
  const int W = getWidth(), H = getHeight();
  const int Wm = m_pMagRuler->getWidth(), Hf = m_pFreqRuler->getHeight();
  m_pView->setBounds(0, 0, W - Wm, H - Hf);
  m_pFreqRuler->setBounds(0, H - Hf, W - Wm, Hf);
  m_pMagRuler->setBounds(W - Wm, 0, Wm, H - Hf);
  const Rect v = m_pView->getRect();
  m_pOverlay->setBounds(v.left, v.top, v.width(), v.height());
  const Point origin = getAbsolutePosition();
  // For an area 400 wide and a readout 150 wide the left edge is 399 - 40 - 150 = 209 columns from
  // the area's left. The absolute origin is added because the area is not the readout's parent.
  m_pReadout->setFrameBounds(origin.x + (W - 1) - kReadoutRightInset - m_pReadout->getWidth(), origin.y + kReadoutTop,
                             m_pReadout->getWidth(), m_pReadout->getHeight());
}

bool SpectrumArea::onMouseLeftPress(const Point&, unsigned) {
  m_pView->resetPeakHoldAndAveraging();
  return true;
}

// The scale's current type is read each time the menu is built, so the check mark needs no upkeep.
// A type that is not offered leaves every entry unchecked.
std::shared_ptr<Native::PopupMenu> SpectrumArea::buildMagnitudeMenu() const {
  return scaleMenu("Magnitude &Scale", kMagScaleTypes, &magTypeName, unsigned(m_magScale->scaleType));
}

std::shared_ptr<Native::PopupMenu> SpectrumArea::buildFrequencyMenu() const {
  return scaleMenu("Frequency &Scale", kFreqScaleTypes, &freqTypeName, unsigned(m_freqScale->scaleType));
}

// Maps a menu answer to an action: 2 zooms out, 3 to 5 select types 0 to 2, and other identifiers
// are ignored. Only a type choice is stored; the zoom leaves the preferences alone.
void SpectrumArea::applyMagnitudeChoice(const checked_value<unsigned int>& id) {
  if (!id.valid()) return;
  if (id.get() == kZoomOutItem) {
    m_magScale->zoomOutFull();
  } else if (id.get() >= kFirstTypeItem && id.get() < kFirstTypeItem + kMagScaleTypes) {
    const unsigned type = id.get() - kFirstTypeItem;
    m_magScale->setScaleType(static_cast<MagScaleType>(type));
    if (m_pPreferences) m_pPreferences->SetInt(String(kMagScaleTypeKey), int(type));
  }
}

// Same scheme for the frequency axis with six types, so identifiers 3 to 8 select types 0 to 5.
void SpectrumArea::applyFrequencyChoice(const checked_value<unsigned int>& id) {
  if (!id.valid()) return;
  if (id.get() == kZoomOutItem) {
    m_freqScale->zoomOutFull();
  } else if (id.get() >= kFirstTypeItem && id.get() < kFirstTypeItem + kFreqScaleTypes) {
    const unsigned type = id.get() - kFirstTypeItem;
    m_freqScale->setScaleType(static_cast<FreqScaleType>(type));
    if (m_pPreferences) m_pPreferences->SetInt(String(kFreqScaleTypeKey), int(type));
  }
}

// The local shared pointer keeps the menu alive until the choice is back. If the menu could not be
// created, popUpAtMouse() gets null and nothing is applied.
void SpectrumArea::showMagnitudeMenu() {
  const std::shared_ptr<Native::PopupMenu> menu = buildMagnitudeMenu();
  applyMagnitudeChoice(popUpAtMouse(*this, menu.get()));
}

void SpectrumArea::showFrequencyMenu() {
  const std::shared_ptr<Native::PopupMenu> menu = buildFrequencyMenu();
  applyFrequencyChoice(popUpAtMouse(*this, menu.get()));
}

// All three conditions must hold, and a missing parameter counts as false. The result is computed
// afresh each time, so the order in which the parameters change does not matter.
void SpectrumArea::updateReadoutVisibility() {
  const bool shown = m_pReadoutSwitch && m_pReadoutSwitch->get() && m_pIsMaximized && m_pIsMaximized->get() &&
                     m_pMaximizedPanel && m_pMaximizedPanel->get() == kSpectrumPanelIndex;
  if (shown)
    m_pReadout->show();
  else
    m_pReadout->hide();
}

// ---- Panel --------------------------------------------------------------------

SpectrumPanel::SpectrumPanel(Frame* frame, Window* parent, String name, Plugin* plugin,
                             ::DSP::ElementDispatcher* element)
    : Panel(frame, parent, std::move(name), String("Spectrum Analyzer"), nullptr, nullptr, checked_value<int>(150),
            checked_value<int>(80), checked_value<int>(), checked_value<int>()),
      m_pElement(element) {
  // The area finds its elements through the plug-in; the element passed to this panel is not
  // handed on.
  m_pArea = new SpectrumArea(frame, this, String("Hud Spectrum"), plugin);
  setContent(m_pArea, nullptr, nullptr);
}

SpectrumPanel::~SpectrumPanel() = default;

}  // namespace Varnel
}  // namespace UI
