#include "ui/panels/presets/PresetGroupBase.h"

#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/HostWindowStyle.h"

namespace UI {

PresetGroupBase::PresetGroupBase(Frame* frame, Util::ConfigFile* preferences)
    : m_pFrame(frame), m_pPreferences(preferences), m_pPanelStyle(new Native::HostWindowStyle()) {}

PresetGroupBase::~PresetGroupBase() = default;

void PresetGroupBase::selectNextPreset() {}
void PresetGroupBase::selectPreviousPreset() {}
String PresetGroupBase::getHostWindowName() { return String("PresetTool HostWindow"); }
String PresetGroupBase::getGeometryKey() { return String("PresetManagerGeometry"); }
String PresetGroupBase::getPositionXKey() { return String("PresetManagerX"); }
String PresetGroupBase::getPositionYKey() { return String("PresetManagerY"); }
void PresetGroupBase::createWindows(bool) {}
void PresetGroupBase::togglePresetWindow() {}
void PresetGroupBase::openHostWindow() {}
void PresetGroupBase::hideHostWindow() {}
void PresetGroupBase::closeHostWindow() {}
bool PresetGroupBase::isPresetWindowVisible() const { return false; }
void PresetGroupBase::setWindowPosition(const Point&) {}
String PresetGroupBase::getCurrentPresetName() const { return String(); }
void PresetGroupBase::refreshPresetList() {}
bool PresetGroupBase::isShowAtStartup() const { return true; }
void PresetGroupBase::setAttachedMode(bool) {}
void PresetGroupBase::onAttachRequested(bool) {}
void PresetGroupBase::onCloseRequested() {}
void PresetGroupBase::onHostWindowClosing() {}
Point PresetGroupBase::mainWindowOrigin() const { return Point(); }
void PresetGroupBase::moveWindowToPanel() {}

}  // namespace UI
