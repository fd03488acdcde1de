/*
 * Ties the shared preset group to this application's preset window and to the global element of
 * the DSP set. The element is looked up afresh at each use and not stored, so a rebuilt one is
 * found.
 */
#include "app/dialogs/PresetGroup.h"

#include "app/dialogs/AppPresetWindow.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/modules/GlobalElement.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/core/Frame.h"

namespace UI {

PresetGroup::PresetGroup(Frame* frame, const String& name, DSP::AutoDSPSet* dspSet, Util::ConfigFile* preferences,
                         Preset::PresetHubBase* hub)
    : TavroPresetGroup(frame, name, dspSet, preferences, hub) {
  connectBrowserCommands();
  createWindows(false);
  // Has to follow createWindows, since there is no window to forward from before it.
  if (auto* window = getAppPresetWindow()) window->hubPresetLoaded.forwardTo(hubPresetLoaded);
}

PresetGroup::~PresetGroup() {
  unregisterBrowserCommands();
}

DSP::GlobalBase::GlobalBase* PresetGroup::findGlobalElement() const {
  DSP::AutoDSPSet* set = getDSPSet();
  return set ? set->GlobalChild() : nullptr;
}

PresetWindowBase* PresetGroup::createPresetWindow() {
  Native::HostWindow* host = getHostWindow();
  // Frame and element may both be null here; connectGlobalElement can supply the element later.
  auto* window = new AppPresetWindow(host ? host->getFrame() : nullptr, nullptr, findGlobalElement(), getPreferences(),
                                     getPresetHub());
  return window;
}

void PresetGroup::connectGlobalElement() {
  DSP::GlobalBase::GlobalBase* element = findGlobalElement();
  AppPresetWindow* window = getAppPresetWindow();
  if (element && window) window->connectGlobalElement(element);
}

// Null when there is no window yet or when it is of another type.
AppPresetWindow* PresetGroup::getAppPresetWindow() const { return dynamic_cast<AppPresetWindow*>(getPresetWindow()); }

}  // namespace UI
