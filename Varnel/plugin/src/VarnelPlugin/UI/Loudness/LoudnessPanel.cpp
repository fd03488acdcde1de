/*
 * Puts the loudness history meter into a framed panel. LoudnessPanel creates a LoudnessArea as its
 * content, and the area finds the level element, creates the meter and keeps it at its own full
 * size. A history reset travels the same way down, from panel to area to meter.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Loudness/LoudnessPanel.h"

#include "PluginCore/Plugin.h"
#include "PluginCore/PluginDSPSet.h"

namespace UI {
inline namespace Varnel {

namespace {

// Null without a plug-in, and also when the element is absent or of another type, since
// dynamic_cast then yields null. The meter accepts a null level.
LoudnessHistoryMeter::Level* levelOf(Plugin* plugin) {
  return plugin ? dynamic_cast<LoudnessHistoryMeter::Level*>(plugin->GetDSPSet().GetElement(String("Input/Output Level")))
                : nullptr;
}

checked_value<int> px(int v) { return checked_value<int>(v); }

}  // namespace

// m_pLevel is set before the body runs, so the meter receives the level found here.
LoudnessArea::LoudnessArea(Frame* frame, Window* parent, String name, Plugin* plugin)
    : Window(frame, parent, std::move(name)), m_pLevel(levelOf(plugin)) {
  m_spMeter = std::make_shared<LoudnessHistoryMeter>(frame, this, String("Loudness History Meter"), m_pLevel, plugin);
}

// Takes level and services as given, with no plug-in lookup.
LoudnessArea::LoudnessArea(Frame* frame, Window* parent, String name, LoudnessHistoryMeter::Level* level,
                           const LoudnessHistoryMeter::Services& services)
    : Window(frame, parent, std::move(name)), m_pLevel(level) {
  m_spMeter =
      std::make_shared<LoudnessHistoryMeter>(frame, this, String("Loudness History Meter"), m_pLevel, services);
}

LoudnessArea::~LoudnessArea() { m_spMeter.reset(); }

void LoudnessArea::layoutChildren() {
  if (m_spMeter) m_spMeter->setBounds(0, 0, getWidth(), getHeight());
}

void LoudnessArea::resetHistory() {
  if (m_spMeter) m_spMeter->resetHistory();
}

// The area names this panel as its parent, so it is created after the Panel base and only then
// handed to setContent. The last two sizes are passed as empty values.
LoudnessPanel::LoudnessPanel(Frame* frame, Window* parent, String name, Plugin* plugin)
    : Panel(frame, parent, std::move(name), String("Loudness History"), nullptr, nullptr, px(kMinimumWidth),
            px(kMinimumHeight), checked_value<int>(), checked_value<int>()),
      m_pArea(new LoudnessArea(frame, this, String("Hud Level"), plugin)) {
  setContent(m_pArea, nullptr, nullptr);
}

LoudnessPanel::LoudnessPanel(Frame* frame, Window* parent, String name, LoudnessHistoryMeter::Level* level,
                             const LoudnessHistoryMeter::Services& services)
    : Panel(frame, parent, std::move(name), String("Loudness History"), nullptr, nullptr, px(kMinimumWidth),
            px(kMinimumHeight), checked_value<int>(), checked_value<int>()),
      m_pArea(new LoudnessArea(frame, this, String("Hud Level"), level, services)) {
  setContent(m_pArea, nullptr, nullptr);
}

LoudnessPanel::~LoudnessPanel() = default;

void LoudnessPanel::resetHistory() { m_pArea->resetHistory(); }

}  // namespace Varnel
}  // namespace UI
