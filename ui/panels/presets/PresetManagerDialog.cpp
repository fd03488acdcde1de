#include "ui/panels/presets/PresetManagerDialog.h"

namespace UI {
namespace Dialog {

Preset::Preset(Frame* frame, Window* parent, PresetWindowBase* window, const Size& size)
    : Base(frame, parent, String("Preset"), String("Preset Manager Dialog"), 0, false, false), m_pWindow(window) {
  setFixedWidth(size.width);
  setFixedHeight(size.height);
}

Preset::~Preset() = default;

void Preset::layoutChildren() { Base::layoutChildren(); }

void Preset::collectTabOrder(std::vector<Window*>&) {}

void Preset::setWindowAttached(bool attach) { m_bAttached = attach; }

}  // namespace Dialog
}  // namespace UI
