#pragma once
// The editor a hosted plug-in without an editor of its own is shown with:
// one row per control, each with its name, a control over the range (a
// slider, logarithmic where asked; a switch for a toggle; a choice for an
// enumeration), and the value with its unit; outputs are read-outs. A
// plug-in without controls gets one row that says so.
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"
#include "ui/core/Window.h"

namespace UI {

struct GenericEditorControl {
  enum Kind { Slider, Toggle, Choice, ReadOut };
  Kind kind = Slider;
  String name;
  String unit;
  // The value is a linear gain factor, shown in decibels.
  bool decibels = false;
  float minimum = 0.0f;
  float maximum = 1.0f;
  bool logarithmic = false;
  bool integer = false;
  // A choice's values and their names.
  std::vector<std::pair<float, String>> choices;
};

class GenericPluginEditor : public Window {
 public:
  using Getter = std::function<float(size_t row)>;
  using Setter = std::function<void(size_t row, float value)>;
  // True when a change starts (a press), false when it ends (the release).
  using Gesture = std::function<void(size_t row, bool begins)>;

  static const int kWidth = 420;
  static const int kRowHeight = 28;
  static const int kMargin = 20;
  // What an editor without controls shows in its one row.
  static constexpr const char* kNoControlsText = "This plug-in has no controls";

  GenericPluginEditor(Frame* frame, std::vector<GenericEditorControl> controls, Getter get, Setter set,
                      Gesture gesture);

  static Size sizeFor(size_t rows);
  // Re-reads every value; rows whose value changed are drawn again.
  void refresh();

  const std::vector<GenericEditorControl>& getControls() const { return controls; }
  Rect rowRect(size_t row) const;
  // The slider's track, the switch's box or the choice's box of a row.
  Rect controlRect(size_t row) const;
  // The text a row shows for its value, unit included.
  String valueText(size_t row) const;
  static String formatValue(const GenericEditorControl& control, float value);
  float shownValue(size_t row) const { return row < shown.size() ? shown[row] : 0.0f; }

  // Where a value sits on a slider of the control, 0 to 1, and back.
  static float toPosition(const GenericEditorControl& control, float value);
  static float fromPosition(const GenericEditorControl& control, float position);

  void draw(DrawContext& dc) override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftRelease(const Point& pt, unsigned modifiers) override;
  bool onMouseMove(const Point& pt, unsigned modifiers) override;
  bool onMouseWheel(const Point& pt, int delta, unsigned modifiers) override;

 private:
  bool isUsable(size_t row) const;
  void change(size_t row, float value);
  void dragTo(size_t row, int x);

  std::vector<GenericEditorControl> controls;
  Getter get;
  Setter set;
  Gesture gesture;
  std::vector<float> shown;
  size_t dragging = static_cast<size_t>(-1);
};

}  // namespace UI
