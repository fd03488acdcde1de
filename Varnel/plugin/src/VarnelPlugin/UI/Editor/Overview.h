#pragma once

#include <memory>

#include "TsBase/Util/Signal.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/VarnelFrame.h"

class Plugin;
namespace Util {
class ConfigFile;
}
namespace Controller {
class BoolParam;
class EnumParam;
class FloatParam;
}  // namespace Controller
namespace DSP {
class ElementDispatcher;
namespace HudState {
class HudState;
}
namespace Varnel {
class Varnel;
}
}  // namespace DSP

namespace UI {

class DIBits;
class OnOffButton;
class Panel;
class SaffronProperMenu;
class SaffronProperPushButton;
class SpacePartition;
class StretchableBitmap;
inline namespace Varnel {
class SpectrogramPanel;
}

// The metering plug-in's main layout: five meter panels in a tree of four
// space partitions, tab buttons that bring hidden panels back, one panel
// maximised over the meter area, and the options, presets and help buttons.
// Visibility, the maximised panel and the split ratios are parameters of the
// UI-state element, so whatever restores the state restores the layout; the
// arrangement (column-first or row-first) starts column-first.
class Overview : public VarnelFrame {
 public:
  static constexpr unsigned kPanelCount = 5;
  static constexpr unsigned kPartitionCount = 4;
  enum PanelIndex : unsigned { kSpectrogram = 0, kSoundField = 1, kSpectrum = 2, kLevels = 3, kLoudness = 4 };

  Overview(Frame* frame, Window* parent, String name, Plugin* plugin, Util::ConfigFile* preferences,
           DSP::Varnel::Varnel* global, DSP::ElementDispatcher* spectrogram, DSP::HudState::HudState* state);
  ~Overview() override;

  void draw(DrawContext& dc) override;
  void layoutChildren() override;
  void onTimer(unsigned timerId) override;
  bool onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) override;
  bool onMouseRightPress(const Point& pt, unsigned modifiers) override;

  // The panels' idle steps, sound field first.
  void onIdle();
  void layoutPanels();

  void toggleArrangement(int splitPosition);
  void resetLayout();

  Panel* getPanel(unsigned index) const;
  SpacePartition* getPartition(unsigned index) const;
  OnOffButton* getTabButton(unsigned index) const;
  SpectrogramPanel* getSpectrogramPanel() const;
  StretchableBitmap* getButtonStrip() const { return m_pStrip; }
  SaffronProperPushButton* getOptionsButton() const { return m_pOptionsButton; }
  SaffronProperPushButton* getPresetButton() const { return m_pPresetButton; }
  SaffronProperPushButton* getHelpButton() const { return m_pHelpButton; }
  SaffronProperMenu* getContextMenu() const { return m_pMenu; }
  int getArrangement() const { return m_nArrangement; }
  bool isMaximized() const { return m_bMaximized; }
  unsigned getMaximizedIndex() const { return m_uMaximized; }
  // How often a change that would have left no panel visible was turned back.
  unsigned getLastPanelKeptCount() const { return m_uLastPanelKept; }

  Signal<> optionsRequested;
  Signal<> presetsRequested;
  Signal<unsigned> helpRequested;

 private:
  void addPanel(unsigned index, const std::shared_ptr<Panel>& panel);
  void buildPartitions();
  void updatePanelVisibility();
  void layoutPanelTabs();
  void applyMaximizeState();
  void applyPanelVisibility(unsigned index);
  void maximizePanel(unsigned index);
  void restorePanel(unsigned index, bool keepSuspended);
  void onPanelMaximizeRequested(unsigned index);
  void onPanelMinimizeRequested(unsigned index);
  void onPanelTabToggled(unsigned index);
  void onPanelVisibleChanged(unsigned index);
  void setSpectrogramSuspended(bool suspended);
  unsigned visiblePanelCount() const;
  bool isPanelVisible(unsigned index) const;
  // The partition and its side that hold the panel in the current arrangement.
  unsigned partitionOf(unsigned index) const;

  Plugin* m_pPlugin;
  Util::ConfigFile* m_pPreferences;
  DSP::Varnel::Varnel* m_pGlobal;
  DSP::HudState::HudState* m_pState;
  Controller::BoolParam* m_pVisible[kPanelCount] = {};
  Controller::BoolParam* m_pIsMaximized = nullptr;
  Controller::EnumParam* m_pMaximizedPanel = nullptr;
  Controller::FloatParam* m_pRatio[kPartitionCount] = {};
  // Panels before partitions: the partitions let go of them first.
  std::shared_ptr<Panel> m_panels[kPanelCount];
  std::shared_ptr<SpacePartition> m_partitions[kPartitionCount];
  OnOffButton* m_tabs[kPanelCount] = {};
  int m_nArrangement = 0;
  bool m_bMaximized = false;
  unsigned m_uMaximized = 0;
  StretchableBitmap* m_pStrip = nullptr;
  std::shared_ptr<DIBits> m_spProductLogo;
  std::shared_ptr<DIBits> m_spMakerLogo;
  SaffronProperPushButton* m_pOptionsButton = nullptr;
  SaffronProperPushButton* m_pPresetButton = nullptr;
  SaffronProperPushButton* m_pHelpButton = nullptr;
  SaffronProperMenu* m_pMenu = nullptr;
  unsigned m_uTimer = 0;
  bool m_bTimerPending = false;
  bool m_bTimerFired = false;
  unsigned m_uLastPanelKept = 0;
};

}  // namespace UI
