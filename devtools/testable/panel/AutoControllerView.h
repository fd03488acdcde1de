#pragma once

#include <vector>

#include <boost/variant.hpp>

#include "TsBase/Util/String.h"
#include "ui/core/Window.h"

namespace Controller {
class BoolParam;
class EnumParam;
class FloatParam;
}  // namespace Controller

namespace UI {

class CreationHooks;

// One control per parameter, made through the creation hooks without a
// layout file, arranged top to bottom in columns that wrap at the view's
// height.
class AutoControllerView : public Window {
 public:
  // Kinds in order: 0 bool, 1 enum, 2 float.
  typedef boost::variant<Controller::BoolParam*, Controller::EnumParam*, Controller::FloatParam*> ControllerRef;
  struct Entry {
    String name;
    ControllerRef controller;
  };

  // Null hooks take the canvas's.
  AutoControllerView(Frame* frame, Window* parent, String name, const std::vector<Entry>& entries,
                     const CreationHooks* hooks);
  ~AutoControllerView() override;

  void layoutChildren() override;

  const std::vector<Window*>& getControls() const { return controls_; }
  // -1 by -1 before the first arrangement.
  Size getPreferredSize() const { return Size(preferredWidth_, preferredHeight_); }

  // The control's rectangle with the parts it draws outside it (labels and
  // readouts), in this view's coordinates.
  Rect extentOf(Window* control) const;

 private:
  void arrange();

  std::vector<Window*> controls_;
  int lastWidth_ = -1, lastHeight_ = -1;
  int preferredWidth_ = -1, preferredHeight_ = -1;
};

}  // namespace UI
