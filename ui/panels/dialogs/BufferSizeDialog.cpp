#include "ui/panels/dialogs/BufferSizeDialog.h"


#include "ui/widgets/Text.h"
#include "ui/widgets/controls/ListBox.h"
#include "ui/widgets/controls/PushButton.h"
#include "ui/widgets/CheckBox.h"

namespace UI {
namespace Dialog {

BufferSizeBase::BufferSizeBase(Frame* frame, Window* parent, int dialogStyle, Plugin* plugin, unsigned int helpId) : Base(frame, parent, String("X"), String("X"), 3), m_pPlugin(plugin), m_uHelpId(helpId) {}
BufferSizeBase::~BufferSizeBase() {}
void BufferSizeBase::createControls() {}
void BufferSizeBase::layoutChildren() {}
void BufferSizeBase::onTimer(unsigned int id) {}
void BufferSizeBase::collectTabOrder(std::vector<Window*>& order) {}
void BufferSizeBase::didDismiss() {}
void BufferSizeBase::onControlsCreated() {}
void BufferSizeBase::toggleCapture() {}
void BufferSizeBase::clear() {}
void BufferSizeBase::copy() {}
void BufferSizeBase::refresh() {}
void BufferSizeBase::startRefreshTimer() {}
void BufferSizeBase::stopRefreshTimer() {}
void BufferSizeBase::showCaptureState(bool capturing) {}
BufferSize::BufferSize(Frame* frame, Window* parent, Plugin* plugin) : BufferSizeBase(frame, parent, 3, plugin, 2) {}
BufferSize::~BufferSize() {}
void BufferSize::onPaletteChanged() {}
ListBox* BufferSize::createListBox(Frame* frame, Window* parent, const String& name) { return {}; }
PushButton* BufferSize::createPushButton(Frame* frame, Window* parent, const String& name, const String& caption) { return {}; }
void BufferSize::open() {}
void BufferSize::close() {}

}  // namespace Dialog
}  // namespace UI
