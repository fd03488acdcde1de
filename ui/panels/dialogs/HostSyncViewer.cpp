#include "ui/panels/dialogs/HostSyncViewer.h"


#include "ui/widgets/Text.h"
#include "ui/widgets/controls/ListBox.h"
#include "ui/widgets/controls/PushButton.h"
#include "ui/widgets/CheckBox.h"

namespace UI {
namespace Dialog {

HostSyncViewerBase::HostSyncViewerBase(Frame* frame, Window* parent, int dialogStyle, Plugin* plugin, unsigned int helpId) : Base(frame, parent, String("X"), String("X"), 3), m_pPlugin(plugin), m_uHelpId(helpId) {}
HostSyncViewerBase::~HostSyncViewerBase() {}
void HostSyncViewerBase::createControls() {}
void HostSyncViewerBase::layoutChildren() {}
void HostSyncViewerBase::onTimer(unsigned int id) {}
void HostSyncViewerBase::collectTabOrder(std::vector<Window*>& order) {}
void HostSyncViewerBase::onControlsCreated() {}
void HostSyncViewerBase::refresh() {}
void HostSyncViewerBase::startRefreshTimer() {}
void HostSyncViewerBase::stopRefreshTimer() {}
HostSyncViewer::HostSyncViewer(Frame* frame, Window* parent, Plugin* plugin) : HostSyncViewerBase(frame, parent, 3, plugin, 2) {}
HostSyncViewer::~HostSyncViewer() {}
void HostSyncViewer::onPaletteChanged() {}
PushButton* HostSyncViewer::createPushButton(Frame* frame, Window* parent, const String& name, const String& caption) { return {}; }
void HostSyncViewer::open() {}
void HostSyncViewer::close() {}

}  // namespace Dialog
}  // namespace UI
const char* const UI::Dialog::HostSyncViewerBase::kTextNames[12] = {};
