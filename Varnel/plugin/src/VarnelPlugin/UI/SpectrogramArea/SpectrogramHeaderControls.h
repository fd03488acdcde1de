#pragma once

// The 30-pixel row above the maximised spectrogram: freeze, the 2D/3D
// switch, the 2D display type (2D) or the camera view buttons (3D), and the
// frequency and level under the mouse.

#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "ui/core/Window.h"

namespace DSP {
namespace HudState {
class HudState;
}
}  // namespace DSP

namespace UI {

class SaffronButtonGroup;
class SaffronDialogButton;
class SaffronProperComboBox;
class Text;

inline namespace Varnel {

class ScrollingSpectrogram;

class SpectrogramHeaderControls : public Window {
 public:
  static constexpr int kWidth = 900;
  static constexpr int kHeight = 30;
  static constexpr int kReadoutMinimumWidth = 800;

  // spectrogram may be null; it outlives the controls.
  SpectrogramHeaderControls(Frame* frame, Window* parent, String name, ScrollingSpectrogram* spectrogram,
                            ::DSP::HudState::HudState* state);
  ~SpectrogramHeaderControls() override;

  void layoutChildren() override;
  void layoutReadouts();
  void updateReadouts(checked_value<float> frequency, checked_value<float> position, checked_value<float> level);
  void updateModeControls();
  void onFreezeClicked();
  void onViewButtonClicked(unsigned index);

  SaffronDialogButton* getFreezeButton() const { return m_spFreeze.get(); }
  SaffronButtonGroup* getDimensionGroup() const { return m_spDimension.get(); }
  SaffronProperComboBox* getDisplayTypeBox() const { return m_spDisplayType.get(); }
  Text* getModeLabel() const { return m_spModeLabel.get(); }
  Text* getViewLabel() const { return m_spViewLabel.get(); }
  Text* getFrequencyReadout() const { return m_spFrequency.get(); }
  Text* getLevelReadout() const { return m_spLevel.get(); }
  const std::vector<std::shared_ptr<SaffronDialogButton>>& getViewButtons() const { return m_viewButtons; }
  // The group's button of index 0 ("3D") or 1 ("2D").
  Window* getDimensionButton(unsigned index) const;

 private:
  bool is2D() const;

  ScrollingSpectrogram* m_pSpectrogram;
  ::DSP::HudState::HudState* m_pState;
  std::shared_ptr<SaffronDialogButton> m_spFreeze;
  std::shared_ptr<SaffronButtonGroup> m_spDimension;
  std::shared_ptr<SaffronProperComboBox> m_spDisplayType;
  std::shared_ptr<Text> m_spModeLabel;
  std::shared_ptr<Text> m_spViewLabel;
  std::shared_ptr<Text> m_spFrequency;
  std::shared_ptr<Text> m_spLevel;
  std::vector<std::shared_ptr<SaffronDialogButton>> m_viewButtons;
  checked_value<float> m_frequency;
  checked_value<float> m_position;
  checked_value<float> m_level;
};

}  // namespace Varnel
}  // namespace UI
