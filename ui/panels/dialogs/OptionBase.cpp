#include "ui/panels/dialogs/OptionBase.h"

namespace UI {
namespace Dialog {

OptionBase::OptionBase(Frame* frame, Window* parent, Util::ConfigFile* config, int style)
    : Base(frame, parent, String("Option"), String(), style), config(config) {}
OptionBase::~OptionBase() = default;

void OptionBase::init() {}
void OptionBase::addTab(OptionTab::Base*, unsigned int, checked_value<Size>, bool) {}
void OptionBase::selectTab(unsigned int) {}
void OptionBase::showTab(checked_value<unsigned int>) {}
int OptionBase::tabHeaderWidth(const String&) const { return 0; }
void OptionBase::layoutChildren() { Base::layoutChildren(); }
void OptionBase::collectTabOrder(std::vector<Window*>&) {}
bool OptionBase::onModalKeyDown(unsigned key, unsigned modifiers, bool isRepeat) {
  return Base::onModalKeyDown(key, modifiers, isRepeat);
}
void OptionBase::accept() { Base::accept(); }
void OptionBase::cancel() { Base::cancel(); }
void OptionBase::willPresent() {}
void OptionBase::didPresent() {}
void OptionBase::didDismiss() {}
void OptionBase::onInitialized() {}
void OptionBase::onTabsCreated() {}
void OptionBase::createOptionTabs() {}
void OptionBase::updateHeaderSelection() {}
void OptionBase::applyTabBorderWidth(float) {}

}  // namespace Dialog
}  // namespace UI
