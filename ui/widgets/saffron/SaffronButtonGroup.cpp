/*
 * Makes the buttons of an enum or bool parameter in one of three looks chosen by m_kind. With a
 * parameter, construction makes them at once; with null it makes none, and a derived class calls
 * rebuildButtons after binding. createButton records its buttons in m_made, from which
 * rebuildButtons knows what to remove.
 */
#include "ui/widgets/saffron/SaffronButtonGroup.h"

#include <algorithm>

#include "ui/graphics/EmbeddedImages.h"
#include "ui/widgets/controls/PixmapButton.h"
#include "ui/widgets/saffron/SaffronDialogButton.h"
#include "ui/widgets/saffron/SaffronProperPushButton.h"

namespace UI {

SaffronButtonGroup::SaffronButtonGroup(Frame* frame, Window* parent, const String& name, int kind,
                                       Controller::EnumParam* param)
    : ButtonGroupParamView(frame, parent, name, param), Window(frame, parent, name), m_kind(kind) {
  Window::addStyleClass("SaffronButtonGroup");
  connectUndoPrefixProperty();
  forwardUndoDescriptions();
  if (param) rebuildButtons();
}

SaffronButtonGroup::SaffronButtonGroup(Frame* frame, Window* parent, const String& name, int kind,
                                       Controller::BoolParam* param, const String& falseLabel,
                                       const String& trueLabel)
    : ButtonGroupParamView(frame, parent, name, param, trueLabel, falseLabel),
      Window(frame, parent, name),
      m_kind(kind) {
  Window::addStyleClass("SaffronButtonGroup");
  connectUndoPrefixProperty();
  forwardUndoDescriptions();
  if (param) rebuildButtons();
}

SaffronButtonGroup::SaffronButtonGroup(Frame* frame, Window* parent, const String& name, const ImageTable& images,
                                       Controller::EnumParam* param)
    : ButtonGroupParamView(frame, parent, name, param), Window(frame, parent, name), m_kind(Image), m_images(images) {
  Window::addStyleClass("SaffronButtonGroup");
  connectUndoPrefixProperty();
  if (param) rebuildButtons();
}

SaffronButtonGroup::~SaffronButtonGroup() = default;

void SaffronButtonGroup::connectUndoPrefixProperty() {
  Window* self = this;
  // Listens for changes, so that a prefix styled after construction still reaches the group.
  self->getPropertyChangedSignal("UndoPrefix").connect(self, [this, self]() {
    setUndoPrefix(self->getProperty<String>("UndoPrefix").value_or(String("")));
  });
}

void SaffronButtonGroup::forwardUndoDescriptions() {
  Window* self = this;
  undoDescription.connect(self, [self](const String& text) { self->getUndoStepSignal()(text); });
}

void SaffronButtonGroup::rebuildButtons() {
  // Members made for an earlier parameter would stay on screen beside the new ones.
  std::vector<Window*> old;
  // Emptying m_made first keeps the new buttons, which createButton appends to it, apart from the
  // old ones deleted below.
  old.swap(m_made);
  createButtons();
  // Each deletion fires the handler set in createButton, which erases from m_made; looping over
  // the separate list keeps the iterators valid.
  for (Window* w : old) delete w;
}

Button* SaffronButtonGroup::createButton(Frame* frame, Window* parent, const String& name, const String& label) {
  Button* made = nullptr;
  switch (m_kind) {
    case Dialog:
      made = new SaffronDialogButton(frame, parent, name, label);
      break;
    case Push:
      made = new SaffronProperPushButton(frame, parent, name, label);
      break;
    case Image: {
      auto* button = new PixmapButton(frame, parent, name);
      const std::vector<String>& paths = m_images[label];
      // Images are set only for a label with exactly two paths; otherwise the button is made
      // without them, for a layout to supply.
      if (paths.size() == 2) button->setImages(loadEmbeddedImage(paths[0]), loadEmbeddedImage(paths[1]));
      made = button;
      break;
    }
    default:
      // An unknown kind leaves before the registration below, so m_made holds no null entries.
      return nullptr;
  }
  m_made.push_back(made);
  Window* self = this;
  // A button destroyed by other means, such as along with its parent, must leave the list, or the
  // next rebuild would delete it a second time.
  made->getDestroyingSignal().connect(self, [this, made]() {
    m_made.erase(std::remove(m_made.begin(), m_made.end(), made), m_made.end());
  });
  return made;
}

}  // namespace UI
