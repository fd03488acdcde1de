/*
 * Turns a list of named parameters into child controls and packs them by the area each one covers
 * on screen. The constructor only creates; placing waits for layoutChildren, which calls arrange
 * when the size has changed and leaves a preferred size behind. The owner is meant to give the
 * view the visible height first and then resize it to the preferred size, a step that arranges
 * nothing again.
 */
#include "devtools/testable/panel/AutoControllerView.h"

#include <algorithm>

#include "ui/core/Canvas.h"
#include "ui/core/CreationHooks.h"
#include "ui/core/Frame.h"
#include "ui/widgets/CheckBox.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/MultiText.h"
#include "ui/widgets/sliders/Slider.h"
#include "ui/widgets/sliders/SliderGroup.h"

namespace UI {

AutoControllerView::AutoControllerView(Frame* frame, Window* parent, String name, const std::vector<Entry>& entries,
                                       const CreationHooks* hooks)
    : Window(frame, parent, std::move(name)) {
  if (!hooks) hooks = frame->getCanvas()->getCreationHooks();
  for (const Entry& entry : entries) {
    const String controlName = entry.name + " view";
    Window* control = nullptr;
    switch (entry.controller.which()) {
      case 2: {
        SliderGroupBase* group = hooks ? hooks->createSliderGroup(frame, this, controlName, entry.name, OrientationHorizontal,
                                                                  boost::get<Controller::FloatParam*>(entry.controller))
                                       : nullptr;
        // The cast also yields null for a null group, so missing hooks skip this block; a group of
        // another type is kept without the label offsets.
        if (auto* slider = dynamic_cast<SliderGroup*>(group)) {
          const int labelHeight = slider->getLabel() ? slider->getLabel()->getHeight() : 0;
          slider->setProperty<int>("Label X Offset", 0);
          // A label 12 high gives -17: its own height and a gap of 5.
          slider->setProperty<int>("Label Y Offset", -(labelHeight + 5));
        }
        control = group;
        break;
      }
      case 1: {
        ComboBox* box = hooks ? hooks->createComboBox(frame, this, controlName, entry.name,
                                                      boost::get<Controller::EnumParam*>(entry.controller))
                              : nullptr;
        if (box) {
          box->labelAbove = true;
          box->layoutChildren();
        }
        control = box;
        break;
      }
      default: {
        CheckBox* box = hooks ? hooks->createCheckBox(frame, this, controlName, entry.name) : nullptr;
        if (box) box->ParamView<bool>::setParam(boost::get<Controller::BoolParam*>(entry.controller));
        control = box;
        break;
      }
    }
    // A parameter whose control could not be made is left out, so an index into controls_ need not
    // match one into entries.
    if (control) controls_.push_back(control);
  }
}

AutoControllerView::~AutoControllerView() = default;

Rect AutoControllerView::extentOf(Window* control) const {
  Rect extent = control->getFrameRect();
  auto add = [&](Window* part) {
    if (part && part->isVisible()) extent = Rect::unite(extent, part->getFrameRect());
  };
  if (auto* box = dynamic_cast<ComboBox*>(control)) add(box->getLabel());
  if (auto* box = dynamic_cast<CheckBox*>(control)) add(box->getLabelWindow());
  if (auto* group = dynamic_cast<SliderGroup*>(control)) {
    add(group->getLabel());
    if (Slider* slider = group->getSlider()) add(slider->getReadout());
  }
  return extent.offset(-getAbsolutePosition().x, -getAbsolutePosition().y);
}

void AutoControllerView::layoutChildren() {
  const int w = getWidth(), h = getHeight();
  if (w == lastWidth_ && h == lastHeight_) return;
  // Wrapping depends on height alone, and the columns already fit the height that arrange asked
  // for, so recording the size is enough.
  if (h == preferredHeight_) {
    lastWidth_ = w;
    lastHeight_ = h;
    return;
  }
  arrange();
  lastWidth_ = w;
  lastHeight_ = h;
}

void AutoControllerView::arrange() {
  int x = 10, y = 10, columnWidth = 0;
  Rect all(0, -1, 0, -1);
  for (Window* control : controls_) {
    const Rect extent = extentOf(control);
    const int eh = extent.height();
    // In a view 100 high, extents 30 high start at 10 and 48; at 86 the sum 86 + 30 + 10 passes
    // 100 and the next column begins.
    if (y + eh + 10 > getHeight()) {
      x += columnWidth + 30;
      y = 10;
      columnWidth = 0;
    }
    // The shift is measured on the extent but applied to the control, so a label above or beside
    // it lands inside the margin.
    const int dx = x - extent.left, dy = y - extent.top;
    control->setPosition(control->getRect().left + dx, control->getRect().top + dy);
    const Rect moved = extent.offset(dx, dy);
    all = all.isEmpty() ? moved : Rect::unite(all, moved);
    y += eh + 8;
    columnWidth = std::max(columnWidth, extent.width());
  }
  if (all.isEmpty()) {
    preferredWidth_ = preferredHeight_ = 20;
  } else {
    preferredWidth_ = all.width() + 20;
    preferredHeight_ = all.height() + 20;
  }
}

}  // namespace UI
