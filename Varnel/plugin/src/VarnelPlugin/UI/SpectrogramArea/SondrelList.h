#pragma once

// The tapped-source list: eight rows, one per spectrogram plane, each with a
// source box, visibility and focus boxes and a colour button. The rows follow
// the spectrogram and the sources the shared metering data lists; every
// choice goes to the spectrogram or its plane parameters. UI thread only.

#include <memory>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/SondrelList/SondrelListModel.h"
#include "ui/core/Window.h"

namespace Controller {
class EnumParamMemory;
}
namespace DSP {
namespace HudState {
class HudState;
}
namespace Varnel {
class Varnel;
}
}  // namespace DSP

namespace UI {

class DIBits;
class DrawContext;
class SaffronProperCheckBox;
class SaffronProperComboBox;
class SaffronProperPushButton;
class SaffronColorPicker;
class Text;

inline namespace Varnel {

class ScrollingSpectrogram;

class SondrelEntry : public Window {
 public:
  static constexpr int kHeight = 25;

  SondrelEntry(Frame* frame, Window* parent, String name, ::DSP::HudState::HudState* state, unsigned plane);
  ~SondrelEntry() override;

  void layoutChildren() override {}

  // 0xAARRGGBB: the colour button's face.
  void setColor(unsigned color);
  unsigned getColor() const;
  unsigned getPlane() const { return m_uPlane; }

  SaffronProperComboBox* getSourceBox() const { return m_spSource.get(); }
  SaffronProperCheckBox* getVisibleBox() const { return m_spVisible.get(); }
  SaffronProperCheckBox* getFocusBox() const { return m_spFocus.get(); }
  SaffronProperPushButton* getColorButton() const;

  Signal<unsigned> sourceChosen;
  Signal<> focusToggled;
  Signal<> colorClicked;
  Signal<> colorAltClicked;

 private:
  class ColorButton;

  unsigned m_uPlane;
  std::shared_ptr<SaffronProperComboBox> m_spSource;
  std::shared_ptr<SaffronProperCheckBox> m_spVisible;
  std::shared_ptr<SaffronProperCheckBox> m_spFocus;
  std::shared_ptr<ColorButton> m_spColor;
};

class SondrelList : public Window {
 public:
  static constexpr unsigned kPlanes = SondrelListModel::kPlanes;
  static constexpr int kEntryWidth = 340;

  // None is owned; all outlive the list.
  SondrelList(Frame* frame, Window* parent, String name, ::DSP::Varnel::Varnel* global,
              ::DSP::HudState::HudState* state, ScrollingSpectrogram* spectrogram);
  ~SondrelList() override;

  // The tinted background, then the children.
  void draw(DrawContext& dc) override;
  void layoutChildren() override {}

  void refresh();

  // Row handlers (also what the rows' signals reach).
  void onSourceChosen(unsigned plane, unsigned index);
  void onFocusToggled(unsigned plane);
  void onColorReset(unsigned plane);

  // The colour edit: a click opens it with the plane's colour saved; the
  // picker's changes follow live; accept keeps the last colour, cancel
  // stores the saved one explicitly. No loop waits: the picker's callbacks
  // end the edit.
  void onColorClicked(unsigned plane);
  void onPickerColorChanged(unsigned color);
  void acceptColor();
  void cancelColor();
  bool isEditingColor() const { return m_bEditing; }
  // The in-canvas picker, in its modal shell over the root window while an
  // edit is open: the shell takes every mouse event of the frame meanwhile.
  SaffronColorPicker* getPicker() const { return m_spPicker.get(); }
  Window* getPickerShell() const;
  unsigned getEditedPlane() const { return m_uEditedPlane; }

  SondrelEntry* getEntry(unsigned plane) const { return plane < kPlanes ? m_entries[plane].get() : nullptr; }
  Controller::EnumParamMemory* getItems(unsigned plane) const {
    return plane < kPlanes ? m_items[plane].get() : nullptr;
  }
  const SondrelListModel& getModel() const { return m_model; }
  // The column headers, set 0 then set 1.
  const std::vector<std::shared_ptr<Text>>& getHeaders() const { return m_headers; }
  // Null when the image is missing.
  const DIBits* getBackground() const { return m_spBackground.get(); }

 private:
  class Planes;
  class PickerShell;

  // The palette's "FrameBackgroundColor", 0 when absent.
  unsigned backgroundColor() const;

  ScrollingSpectrogram* m_pSpectrogram;
  std::unique_ptr<Planes> m_planes;
  SondrelListModel m_model;
  std::shared_ptr<SondrelEntry> m_entries[kPlanes];
  std::shared_ptr<Controller::EnumParamMemory> m_items[kPlanes];
  std::vector<std::shared_ptr<Text>> m_headers;
  std::shared_ptr<DIBits> m_spBackground;
  std::shared_ptr<PickerShell> m_spShell;
  std::shared_ptr<SaffronColorPicker> m_spPicker;
  unsigned m_uEditedPlane = 0;
  bool m_bEditing = false;
  unsigned m_uSavedColor = 0;
};

}  // namespace Varnel
}  // namespace UI
