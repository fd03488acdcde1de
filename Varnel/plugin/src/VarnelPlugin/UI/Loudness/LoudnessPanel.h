#pragma once

// The loudness-history panel of the metering overview: the framed panel
// "Loudness History" around an area whose only child is the loudness
// history meter, sized to fill it.

#include "Varnel/plugin/src/VarnelPlugin/UI/Loudness/LoudnessHistoryMeter.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Panel.h"
#include "ui/core/Window.h"

class Plugin;

namespace UI {
inline namespace Varnel {

class LoudnessArea : public Window {
 public:
  // The level element is the plug-in's "Input/Output Level".
  LoudnessArea(Frame* frame, Window* parent, String name, Plugin* plugin);
  LoudnessArea(Frame* frame, Window* parent, String name, LoudnessHistoryMeter::Level* level,
               const LoudnessHistoryMeter::Services& services);
  ~LoudnessArea() override;

  void layoutChildren() override;
  void resetHistory();

  LoudnessHistoryMeter* getMeter() const { return m_spMeter.get(); }
  LoudnessHistoryMeter::Level* getLevel() const { return m_pLevel; }

 private:
  LoudnessHistoryMeter::Level* m_pLevel;
  std::shared_ptr<LoudnessHistoryMeter> m_spMeter;
};

class LoudnessPanel : public Panel {
 public:
  static constexpr int kMinimumWidth = 390;
  static constexpr int kMinimumHeight = 80;

  LoudnessPanel(Frame* frame, Window* parent, String name, Plugin* plugin);
  LoudnessPanel(Frame* frame, Window* parent, String name, LoudnessHistoryMeter::Level* level,
                const LoudnessHistoryMeter::Services& services);
  ~LoudnessPanel() override;

  // Drops the collected loudness history.
  void resetHistory();
  LoudnessArea* getArea() const { return m_pArea; }

 private:
  LoudnessArea* m_pArea;
};

}  // namespace Varnel
}  // namespace UI
