#include "ui/design/mode/Design.h"

#include "TsBase/Util/ConfigFile.h"
#include "controller/ParamConfigFile.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/SimpleTimer.h"
#include "ui/core/Window.h"
#include "ui/design/mode/DesignAidBase.h"

namespace UI {

Design::Design(Frame* pFrame) : m_pFrame(pFrame) {
  Canvas* canvas = m_pFrame ? m_pFrame->getCanvas() : nullptr;
  if (canvas) m_pPreferences = canvas->getPreferences();
  reloadPreferences();
  updateActiveState();
}

Design::~Design() = default;

void Design::reloadPreferences() {
  m_bPrevented = m_pPreferences ? m_pPreferences->GetBool("PreventRuntimeDesign", false) : false;
  m_bNotEnabled = m_pPreferences ? !m_pPreferences->GetBool("RuntimeDesignEnable", false) : true;
}

void Design::updateActiveState() {}

bool Design::handleMouse(unsigned, const Point&, unsigned, int) { return false; }

bool Design::handleKey(unsigned, unsigned, unsigned, bool) { return false; }

void Design::draw(DrawContext&) { updateActiveState(); }

void Design::windowRemoved(Window*) {}

void Design::selectWindow(Window*) {}
void Design::setSelection(const std::vector<Window*>&) {}
void Design::addToSelection(Window*) {}
void Design::clearSelection() {}
void Design::selectionChanged() {}
void Design::beginPlacement(const String&, Window*, const String&) {}
void Design::beginReparent(const std::vector<Window*>&) {}
void Design::setCaptureRect(const Rect& rect) {
  m_captureRect = rect;
  m_bCaptureRectSet = true;
}
Rect Design::getCaptureRect() const { return m_captureRect; }
std::vector<int> Design::getSelectedGuidePositions(int) const { return {}; }
void Design::moveSelectedGuides(int, int) {}
void Design::invalidateWindowDecoration(Window*) {}
void Design::guidesChanged() {}
void Design::updateStatusText() {}
Window* Design::hitTest(const Point&, Window*) const { return nullptr; }
Window* Design::windowAtPoint(const Point&) const { return nullptr; }
void Design::updateHoverWindow() {}
void Design::drawGuides(DrawContext&) {}
void Design::drawSelectionFrames(DrawContext&) {}
void Design::drawHoverFrame(DrawContext&) {}
void Design::drawSpacingIndicators(DrawContext&) {}
void Design::processMouse(unsigned, const Point&) {}
int Design::getGripZone(Window*, const Point&) const { return 0; }
void Design::dragSelection(const Point&, bool) {}
void Design::setWindowCorners(Window*, Point, Point, int) {}
void Design::invalidateGuides() {}
void Design::invalidateIndicatorArea() {}
void Design::invalidateRubberBand() {}
void Design::invalidateCursorGuides() {}
void Design::invalidateSelectedDecorations() {}

}  // namespace UI
