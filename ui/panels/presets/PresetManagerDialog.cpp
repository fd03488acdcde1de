/*
 * Hosts the preset window inside a fixed-size dialog: attaching re-parents the window and
 * stretches it over the whole dialog, and its close signal dismisses the dialog. The window is
 * held by a plain pointer that may be null, so the methods that use it test it first.
 */
#include "ui/panels/presets/PresetManagerDialog.h"

#include "ui/panels/presets/PresetWindowBase.h"

namespace UI {
namespace Dialog {

Preset::Preset(Frame* frame, Window* parent, PresetWindowBase* window, const Size& size)
    : Base(frame, parent, String("Preset"), String("Preset Manager Dialog"), 0, false, false), m_pWindow(window) {
  setFixedWidth(size.width);
  setFixedHeight(size.height);
  if (m_pWindow) {
    m_pWindow->closeRequested.connect(this, [this]() { dismissAnimated(); });
    addFadeRoot(m_pWindow);
  }
}

Preset::~Preset() = default;

void Preset::layoutChildren() {
  // While detached the window has another parent, whose bounds must not be overwritten here.
  if (m_bAttached && m_pWindow) m_pWindow->setBounds(0, 0, getWidth(), getHeight());
  Base::layoutChildren();
}

void Preset::collectTabOrder(std::vector<Window*>& order) {
  if (m_pWindow) m_pWindow->appendFocusChain(order);
}

void Preset::setWindowAttached(bool attach) {
  if (!m_pWindow) return;
  m_bAttached = attach;
  if (attach) {
    m_pWindow->setParent(this, getFrame());
    m_pWindow->setBounds(0, 0, getWidth(), getHeight());
    // Back in the content that the dialog fades with its entrance.
    removeFadeRoot(m_pWindow);
    // The constructor already added it once, hence the removal first.
    addFadeRoot(m_pWindow);
  } else {
    removeFadeRoot(m_pWindow);
  }
}

}  // namespace Dialog
}  // namespace UI
