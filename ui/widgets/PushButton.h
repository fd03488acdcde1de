#pragma once

#include "ui/widgets/controls/PushButton.h"

namespace UI {

// Stand-in for the plain-skin push button until the plain skin's own
// replaces it: a push button with the plain skin's style class.
class SimplePushButton : public PushButton {
 public:
  SimplePushButton(Frame* frame, Window* parent, String name, const checked_value<String>& caption,
                   const checked_value<String>& label)
      : PushButton(frame, parent, std::move(name), caption, label) {
    addStyleClass("SimplePushButton");
  }
};

}  // namespace UI
