/*
 * Builds the levels panel's controls and connects them to the parameters and the level element.
 * Both constructors store the element pointers and then run construct(), which copes with a
 * missing element or parameter. Parameter changes come back through valueChanged listeners that
 * update the element's flags or refresh the meter. A reset click marks the element, resets the
 * meter and then emits a signal that LevelPanel passes on. LevelPanel also refreshes the meter on
 * idle, and the layout takes its horizontal positions from the meter's readout area.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Levels/LevelArea.h"

#include "PluginCore/Plugin.h"
#include "PluginCore/PluginDSPSet.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/LevelMeter.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Levels/MultiLevelMeter.h"
#include "controller/Param.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/widgets/Bitmap.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/PixmapButton.h"
#include "ui/widgets/saffron/SaffronScrubText.h"

namespace UI {
inline namespace Varnel {

namespace {

const char* const kLoudnessTip =
    "Set the integrated loudness value that your audio needs to adhere to (in LUFS). This affects the display of "
    "readouts and meters when using relative scales.";
const char* const kPeakTip = "Adjustable clip indication threshold value, in dB";

std::shared_ptr<DIBits> image(const char* name) { return loadEmbeddedImage(String(name)); }

void setTip(Window* w, const char* tip) { w->setProperty<String>("ToolTip", String(tip)); }

// Keeps the current size, so a window must have its final width before it is centred or
// right-aligned.
void moveTo(Window* w, int x, int y) { w->setBounds(x, y, w->getWidth(), w->getHeight()); }

::DSP::ElementDispatcher* element(Plugin* plugin, const char* name) {
  return plugin ? plugin->GetDSPSet().GetElement(String(name)) : nullptr;
}

Ormelin::DSP::Meter::Level::Level* levelElement(Plugin* plugin) {
  // The cast gives null both for a missing element and for one of another type, so callers need a
  // single test.
  return dynamic_cast<Ormelin::DSP::Meter::Level::Level*>(element(plugin, "Input/Output Level"));
}

}  // namespace

LevelArea::LevelArea(Frame* frame, Window* parent, String name, Plugin* plugin)
    : Window(frame, parent, std::move(name)),
      m_pPlugin(plugin),
      m_pGlobal(element(plugin, "Global")),
      m_pLevel(levelElement(plugin)) {
  construct();
}

LevelArea::LevelArea(Frame* frame, Window* parent, String name, ::DSP::ElementDispatcher* global,
                     Ormelin::DSP::Meter::Level::Level* level)
    : Window(frame, parent, std::move(name)), m_pGlobal(global), m_pLevel(level) {
  // m_pPlugin stays null on this path, which makes construct() build the meter from the two
  // element pointers.
  construct();
}

LevelArea::~LevelArea() = default;

Controller::BoolParam* LevelArea::globalBool(const char* name) const {
  // Looked up afresh on each call; null when the element, its controller set or the parameter is
  // missing.
  Controller::ControllerSet* cs = m_pGlobal ? m_pGlobal->GetControllerSet() : nullptr;
  return cs ? cs->getBoolController(String(name)) : nullptr;
}

// The order matters at the end: the update and refresh calls use the meter and the buttons without
// null checks, so these have to exist by then.
void LevelArea::construct() {
  Frame* frame = getFrame();
  Controller::ControllerSet* levelControls = m_pLevel ? m_pLevel->GetControllerSet() : nullptr;
  auto levelFloat = [&](const char* n) {
    return levelControls ? levelControls->getFloatController(String(n)) : nullptr;
  };
  const DynamicLayout coded = LayoutCodeMadeNoGeometry;
  auto text = [&](const char* name, const char* caption, bool font0) {
    // An invalid value passes no font choice to Text, while 0 names a font explicitly.
    const checked_value<unsigned int> font = font0 ? checked_value<unsigned int>(0u) : checked_value<unsigned int>();
    return new Text(frame, this, String(name), String(caption), font, coded, checked_value<Point>(),
                    checked_value<unsigned int>(), checked_value<String>(), true);
  };
  auto bitmap = [&](const char* name, const char* file) {
    return new Bitmap(frame, this, String(name), image(file), Point(0, 0), coded);
  };

  // Built on the plug-in, the meter keeps its remembered loudness in the plug-in's settings.
  const String meterName("Input MultiLevel Meter");
  m_pMeter = m_pPlugin ? new MultiLevelMeter(frame, this, meterName, m_pPlugin, 0)
                       : new MultiLevelMeter(frame, this, meterName, m_pGlobal, m_pLevel, 0);

  Controller::BoolParam* pause = globalBool("Level Pause");
  m_pPause = new OnOffButton(frame, this, String("Pause Button"), pause);
  m_pPause->setImages(image("UI/png/play_off.png"), image("UI/png/play_on.png"), image("UI/png/pause_off.png"),
                      image("UI/png/pause_on.png"));
  m_pPause->setDynamicLayout(coded);
  setTip(m_pPause, "Pauses level measurement");
  // The listener ignores the delivered value and reads the parameter again, so the same function
  // can also set the initial state below.
  if (pause) pause->valueChanged.connect(this, [this](const bool&) { updatePauseState(); });

  Controller::BoolParam* manual = globalBool("Level Manual Reset Only");
  m_pFollow = new OnOffButton(frame, this, String("Follow Transport Button"), manual);
  // The button is bound to the manual-reset-only parameter, whose sense is opposite to the
  // button's name. Each pair repeats one picture, so the button has two looks where the pause
  // button has four.
  m_pFollow->setImages(image("UI/png/continuous_on.png"), image("UI/png/continuous_on.png"),
                       image("UI/png/continuous_off.png"), image("UI/png/continuous_off.png"));
  m_pFollow->setDynamicLayout(coded);
  setTip(m_pFollow,
         "When enabled, holds loudness values when playback is stopped and resumes calculation when playback resumes");
  if (manual) manual->valueChanged.connect(this, [this](const bool&) { updateManualResetState(); });

  m_pReset = new PixmapButton(frame, this, String("Reset Button"));
  m_pReset->setImages(image("UI/png/reset_off.png"), image("UI/png/reset_on.png"));
  m_pReset->setDynamicLayout(coded);
  setTip(m_pReset, "Clears levels and restarts the measurement");
  // The area's own reaction runs before the signal's listeners.
  m_pReset->clicked.connect(this, [this]() {
    onResetClicked();
    reset();
  });

  m_texts[0] = text("Targets Caption Text", "Targets", true);
  m_texts[3] = text("Peak Target Units Text", "dB", false);
  m_texts[4] = text("Loudness Target Units Text", "LU", false);

  Controller::FloatParam* loudness = levelFloat("Loudness Target");
  m_pLoudnessScrub = new SaffronScrubText(frame, this, String("Loudness Target Scrub"), loudness);
  m_pLoudnessScrub->setDynamicLayout(coded);
  setTip(m_pLoudnessScrub, kLoudnessTip);
  // A new target changes what the meter displays, so it is refreshed at once instead of at the
  // next idle call.
  if (loudness) loudness->valueChanged.connect(this, [this](const float&) { refreshMeter(); });
  m_texts[1] = text("Loudness Target Text", "Loudness", true);
  setTip(m_texts[1], kLoudnessTip);
  m_bitmaps[1] = bitmap("Right Arrow Bitmap", "UI/png/arrow_right.png");
  setTip(m_bitmaps[1], kLoudnessTip);
  m_bitmaps[2] = bitmap("Target Area Background Bitmap", "UI/png/targetbox.png");
  // The box is created after the caption and scrub it sits behind, so it has to be moved below
  // them; the button plate likewise.
  m_bitmaps[2]->lower();
  m_bitmaps[3] = bitmap("Button Background Bitmap", "UI/png/calcbuttons_background.png");
  m_bitmaps[3]->lower();

  Controller::FloatParam* peak = levelFloat("Peak Target");
  m_pPeakScrub = new SaffronScrubText(frame, this, String("Peak Target Scrub"), peak);
  m_pPeakScrub->setDynamicLayout(coded);
  setTip(m_pPeakScrub, kPeakTip);
  if (peak) peak->valueChanged.connect(this, [this](const float&) { refreshMeter(); });
  m_texts[2] = text("Peak Target Text", "Peak", true);
  setTip(m_texts[2], kPeakTip);
  m_bitmaps[0] = bitmap("Left Arrow Bitmap", "UI/png/arrow_left.png");
  setTip(m_bitmaps[0], kPeakTip);

  // The listeners fire on changes only, so the colours, the element's flags and the meter are
  // brought in line with the current parameter values once by hand.
  onPaletteChanged();
  updatePauseState();
  refreshMeter();
  updateManualResetState();
}

void LevelArea::refreshMeter() {
  ++m_uRefreshes;
  m_pMeter->refresh();
}

void LevelArea::updatePauseState() {
  Controller::BoolParam* p = globalBool("Level Pause");
  // A missing parameter counts as not paused.
  const bool paused = p && p->get();
  // The tip describes what the next click will do, hence "Continues" while paused.
  setTip(m_pPause, paused ? "Continues level measurement" : "Pauses level measurement");
  if (m_pLevel) m_pLevel->SetPaused(paused);
}

void LevelArea::updateManualResetState() {
  Controller::BoolParam* p = globalBool("Level Manual Reset Only");
  // The flag is cleared when the parameter is missing.
  if (m_pLevel) m_pLevel->SetManualResetOnly(p && p->get());
}

void LevelArea::onResetClicked() {
  // The processing side runs the reset at its next block.
  if (m_pLevel) m_pLevel->MarkResetPending(0);
  // Runs even without a level element. The reset signal is emitted by the click handler in
  // construct(), so calling this method directly does not notify listeners.
  m_pMeter->resetMeters();
}

void LevelArea::layoutChildren() {
  const int W = getWidth(), H = getHeight();
  // The meter gets its bounds first because the readout area queried next belongs to it and
  // anchors everything below.
  m_pMeter->setBounds(0, 0, W, H);
  const Rect area = m_pMeter->programReadoutArea();
  const int x1 = area.left, x2 = area.right;
  // Edges are inclusive: with x1 = 100 and x2 = 299 the width is 200 and the centre 200, so a box
  // 60 wide starts at 170.
  const int c = x1 + (x2 - x1 + 1) / 2;

  moveTo(m_bitmaps[2], c - m_bitmaps[2]->getWidth() / 2, H - 80);
  Text* caption = m_texts[0];
  moveTo(caption, c - caption->getWidth() / 2, H - 80);
  // The caption's bottom edge is the reference for both rows beneath it: values at m + 5, captions
  // at m + 22. The caption must therefore be moved first.
  const int m = caption->getRect().bottom;

  Bitmap* leftArrow = m_bitmaps[0];
  moveTo(leftArrow, x1 + 2, m + 25);
  moveTo(m_texts[2], leftArrow->getRect().right + 8, m + 22);
  // The peak side is built from left to right; the unit is placed against the scrub's right edge,
  // so the scrub has to be moved before it.
  moveTo(m_pPeakScrub, x1 + 9, m + 5);
  moveTo(m_texts[3], m_pPeakScrub->getRect().right + 4, m_pPeakScrub->getRect().top);

  Bitmap* rightArrow = m_bitmaps[1];
  // Mirrors the left arrow's margin of 2. The left arrow's extent is used for the right one, so
  // the margin holds when both are equally wide: at 20 pixels and x2 = 299 the arrow covers 278 to
  // 297.
  moveTo(rightArrow, x2 - 2 - (leftArrow->getRect().right - leftArrow->getRect().left), m + 25);
  moveTo(m_texts[1], rightArrow->getRect().left - m_texts[1]->getWidth() - 7, m + 22);
  Text* lu = m_texts[4];
  // The loudness side is built from right to left: first the unit, then the scrub against its left
  // edge.
  moveTo(lu, x2 - lu->getWidth() - 6, m + 5);
  moveTo(m_pLoudnessScrub, lu->getRect().left - m_pLoudnessScrub->getWidth() - 3, lu->getRect().top);

  // The reset button is centred at the bottom, and the other two buttons and finally the plate
  // take their positions from it.
  moveTo(m_pReset, c - m_pReset->getWidth() / 2, H - m_pReset->getHeight() - 5);
  const int top = m_pReset->getRect().top;
  moveTo(m_pPause, m_pReset->getRect().left - m_pPause->getWidth(), top);
  moveTo(m_pFollow, m_pReset->getRect().right + 1, top);
  moveTo(m_bitmaps[3], m_pPause->getRect().left - 5, m_pPause->getRect().top - 2);
}

void LevelArea::draw(DrawContext& dc) {
  const Rect area = m_pMeter->programReadoutArea();
  const int H = getHeight();
  // The arguments are left, right, top, bottom. At a height of 260 the box spans rows 180 to 224.
  // Its top equals the row that layoutChildren() gives the targets bitmap, so the two offsets of
  // 80 must change together.
  dc.drawRoundRect(Rect(area.left, area.right, H - 80, H - 36), 2, 1, kBoxColor, getEffectiveAlpha());
  Window::draw(dc);
}

void LevelArea::onPaletteChanged() {
  // The base class goes first so that the area's own colours are the ones that remain.
  Window::onPaletteChanged();
  for (Window* scrub : {static_cast<Window*>(m_pLoudnessScrub), static_cast<Window*>(m_pPeakScrub)})
    if (scrub) scrub->setProperty<unsigned>("Color", 0xFFFFFFFFu);
  for (Text* t : m_texts) {
    if (!t) continue;
    t->setProperty<unsigned>("Color", kCaptionColor);
    t->setAlpha(kCaptionAlpha);
  }
}

LevelPanel::LevelPanel(Frame* frame, Window* parent, String name, Plugin* plugin)
    : Panel(frame, parent, std::move(name), String("Levels"), nullptr, nullptr, checked_value<int>(390),
            checked_value<int>(260), checked_value<int>(), checked_value<int>()) {
  // Leaves m_pArea null, which onIdle() has to allow for.
  if (!levelElement(plugin) || !element(plugin, "Global")) return;
  m_pArea = new LevelArea(frame, this, String("Hud Level"), plugin);
  // Forwards the area's signal, which is emitted after the area has handled the click itself.
  m_pArea->reset.connect(this, [this]() { reset(); });
  setContent(m_pArea, nullptr, nullptr);
}

LevelPanel::~LevelPanel() = default;

void LevelPanel::onIdle() {
  Panel::onIdle();
  if (m_pArea) m_pArea->refreshMeter();
}

}  // namespace Varnel
}  // namespace UI
