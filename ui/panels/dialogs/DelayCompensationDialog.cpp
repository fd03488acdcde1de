#include "ui/panels/dialogs/DelayCompensationDialog.h"


#include "ui/widgets/Text.h"
#include "ui/widgets/controls/ListBox.h"
#include "ui/widgets/controls/PushButton.h"
#include "ui/widgets/CheckBox.h"

namespace UI {
namespace Dialog {

DelayCompensationBase::DelayCompensationBase(Frame* frame, Window* parent, int dialogStyle, Plugin* plugin, unsigned int helpId) : Base(frame, parent, String("X"), String("X"), 3), m_pPlugin(plugin), m_uHelpId(helpId) {}
DelayCompensationBase::~DelayCompensationBase() {}
void DelayCompensationBase::createControls() {}
void DelayCompensationBase::onTimer(unsigned int id) {}
void DelayCompensationBase::collectTabOrder(std::vector<Window*>& order) {}
void DelayCompensationBase::onControlsCreated() {}
void DelayCompensationBase::onEnableChanged() {}
void DelayCompensationBase::updateControlStates() {}
void DelayCompensationBase::freeze() {}
void DelayCompensationBase::unfreeze() {}
void DelayCompensationBase::refresh() {}
String DelayCompensationBase::readoutText(unsigned int delay, float sampleRate) { return {}; }
void DelayCompensationBase::startRefreshTimer() {}
void DelayCompensationBase::stopRefreshTimer() {}
void DelayCompensationBase::updateFreezeButtons() {}
DelayCompensation::DelayCompensation(Frame* frame, Window* parent, Plugin* plugin) : DelayCompensationBase(frame, parent, 3, plugin, 2) {}
DelayCompensation::~DelayCompensation() {}
void DelayCompensation::onPaletteChanged() {}
CheckBox* DelayCompensation::createCheckBox(Frame* frame, Window* parent, const String& name, const String& label) { return {}; }
PushButton* DelayCompensation::createPushButton(Frame* frame, Window* parent, const String& name, const String& caption) { return {}; }
void DelayCompensation::open() {}
void DelayCompensation::close() {}

}  // namespace Dialog
}  // namespace UI
