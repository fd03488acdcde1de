#pragma once

#include <map>
#include <vector>

#include "TsBase/Util/String.h"
#include "ui/core/Window.h"
#include "ui/widgets/ButtonGroup.h"

namespace UI {

// A parameter-bound button group that is also a window, so that layouts
// and panels can place it: it makes one dialog, push or image button per
// value of its bool or enum parameter, as siblings of its own window, and
// announces its undo descriptions on the window's undo-step signal under
// the window's "UndoPrefix".
class SaffronButtonGroup : public ButtonGroupParamView, public Window {
 public:
  enum ButtonKind : int { Dialog = 0, Push = 1, Image = 2 };
  // Image paths per button label: normal image, pressed image.
  using ImageTable = std::map<String, std::vector<String>>;

  SaffronButtonGroup(Frame* frame, Window* parent, const String& name, int kind, Controller::EnumParam* param);
  SaffronButtonGroup(Frame* frame, Window* parent, const String& name, int kind, Controller::BoolParam* param,
                     const String& falseLabel, const String& trueLabel);
  SaffronButtonGroup(Frame* frame, Window* parent, const String& name, const ImageTable& images,
                     Controller::EnumParam* param);
  ~SaffronButtonGroup() override;

  // Null for an unknown kind.
  Button* createButton(Frame* frame, Window* parent, const String& name, const String& label) override;
  // The window's "UndoPrefix" becomes the group's undo prefix on each change.
  void connectUndoPrefixProperty();
  // Deletes the buttons that the group made before, then makes them anew.
  void rebuildButtons();

  int getButtonKind() const { return m_kind; }
  const ImageTable& getImageTable() const { return m_images; }
  const String& getName() const { return Window::getName(); }

 private:
  void forwardUndoDescriptions();

  int m_kind;
  ImageTable m_images;
  std::vector<Window*> m_made;
};

}  // namespace UI
