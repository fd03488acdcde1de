// The design aid's buttons and the tool panels it owns.
#include "TsBase/Util/ConfigFile.h"
#include "controller/ParamConfigFile.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/design/DesignAid.h"
#include "ui/design/PropertyEditor.h"
#include "ui/design/WindowMaker.h"
#include "ui/design/WindowTree.h"
#include "ui/design/mode/Design.h"

namespace UI {

namespace {

// Shows a tool panel in front, as the key window of the active application.
void bringForward(Native::HostWindow* host) {
  host->bringToFront(true, true);
  host->show(true);
}

}  // namespace

std::unique_ptr<Native::HostWindow> DesignAid::makeToolHost(const String& name) {
  Canvas* canvas = getCanvas();
  std::unique_ptr<Native::HostWindow> host(
      Native::createHostWindow(canvas, name, nullptr, canvas ? canvas->getPreferences() : nullptr));
  Native::HostWindow* raw = host.get();
  raw->closeRequested.connect(this, [raw] { raw->cancelClose(); });
  return host;
}

void DesignAid::onButtonClicked(unsigned index) {
  Design* design = liveDesign();
  if (!design) return;
  switch (index) {
    case 0:
      togglePropertyEditor();
      break;
    case 1:
      design->saveLayout();
      break;
    case 2:
      design->toggleDesignAidVisible();
      break;
    case 3:
      showMoreOptionsMenu();
      break;
    default:
      break;
  }
}

bool DesignAid::isPropertyEditorVisiblePref() const {
  return m_propertyEditorVisible && m_propertyEditorVisible->get();
}

void DesignAid::setPropertyEditorVisiblePref(bool visible) {
  if (m_propertyEditorVisible) m_propertyEditorVisible->setInOneGesture(visible);
}

void DesignAid::showPropertyEditor() {
  if (!isLiveDesignActive()) return;
  if (!m_propertyEditor) {
    m_propertyEditorHost = makeToolHost("Property Editor Host Window");
    m_propertyEditorHost->closeRequested.connect(this, [this] { onPropertyEditorClosed(); });
    m_propertyEditor.reset(new PropertyEditor(m_propertyEditorHost->getFrame(), *this, m_propertyEditorHost.get()));
    resourceFolderChanged();
  }
  bringForward(m_propertyEditorHost.get());
  setPropertyEditorVisiblePref(true);
}

void DesignAid::togglePropertyEditor() {
  setPropertyEditorVisiblePref(!isPropertyEditorVisiblePref());
  restorePropertyEditor();
}

void DesignAid::restorePropertyEditor() {
  if (isPropertyEditorVisiblePref()) {
    showPropertyEditor();
    return;
  }
  if (m_propertyEditorHost) m_propertyEditorHost->hide();
  setPropertyEditorVisiblePref(false);
}

void DesignAid::onPropertyEditorClosed() {
  if (m_propertyEditorHost) m_propertyEditorHost->hide();
  setPropertyEditorVisiblePref(false);
}

void DesignAid::showWindowMaker() {
  if (!m_windowMaker) {
    m_windowMakerHost = makeToolHost("Ravora Vaver Host Window");
    Native::HostWindow* host = m_windowMakerHost.get();
    host->closeRequested.connect(this, [host] { host->hide(); });
    m_windowMaker.reset(new WindowMaker(host->getFrame(), *this, host));
  }
  bringForward(m_windowMakerHost.get());
}

void DesignAid::showWindowTree() {
  if (!m_windowTree) {
    m_windowTreeHost = makeToolHost("Window Tree Host Window");
    Native::HostWindow* host = m_windowTreeHost.get();
    host->closeRequested.connect(this, [host] { host->hide(); });
    m_windowTree.reset(new WindowTree(host->getFrame(), *this, host));
  }
  bringForward(m_windowTreeHost.get());
}

void DesignAid::selectNextInWindowTree(bool bForward) {
  if (!m_windowTree) return;
  if (bForward)
    m_windowTree->selectNextWindow();
  else
    m_windowTree->selectPreviousWindow();
}

void DesignAid::showChildrenInWindowTree(bool bShow) {
  if (m_windowTree) m_windowTree->showSelectedChildren(bShow);
}

}  // namespace UI
