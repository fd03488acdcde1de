#include "ui/design/mode/Design.h"

#include "TsBase/Util/ConfigFile.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"

namespace UI {

Design::Design(Frame* pFrame) : m_pFrame(pFrame) { reloadSettings(); }

void Design::reloadSettings() {
  Canvas* canvas = m_pFrame ? m_pFrame->getCanvas() : nullptr;
  const std::shared_ptr<Util::ConfigFile>& prefs = canvas ? canvas->getPreferences() : nullptr;
  m_bPrevented = prefs ? prefs->GetBool("PreventRuntimeDesign", false) : true;
  m_bEnabledByPrefs = prefs ? prefs->GetBool("RuntimeDesignEnable", false) : false;
  update();
}

void Design::update() {
  Canvas* canvas = m_pFrame ? m_pFrame->getCanvas() : nullptr;
  const bool bAllowed = canvas && canvas->isDesignModeAllowed();
  m_bActive = bAllowed && m_bEnabledByPrefs && !m_bPrevented && !m_bBlocked && !m_bSuppressed;
}

bool Design::handleMouseEvent(unsigned, const Point&, unsigned, int) { return false; }

bool Design::handleKeyEvent(unsigned, unsigned, unsigned, bool) { return false; }

void Design::drawOverlay(DrawContext&) {}

void Design::windowRemoved(Window*) {}

}  // namespace UI
