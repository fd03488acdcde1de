// The window's own mouse cursor and its selection under the mouse.
#include "ui/core/Cursor.h"
#include "ui/core/Frame.h"
#include "ui/core/Window.h"

namespace UI {

void Window::CursorDeleter::operator()(Cursor* cursor) const { delete cursor; }

Cursor Window::getCursor() const { return m_pCursor ? *m_pCursor : Cursor(); }

void Window::setCursor(const Cursor& cursor, bool force) {
  m_bHasOwnCursor = true;
  applyCursor(cursor, force);
}

void Window::resetCursor() {
  m_bHasOwnCursor = false;
  applyCursor(Cursor(), false);
}

void Window::applyCursor(const Cursor& cursor, bool force) {
  const Cursor current = getCursor();
  if (cursor == current && !force) return;
  // A default cursor is held as a null pointer, which getCursor reads back as Cursor(), so the
  // comparison above works for both forms.
  if (cursor.getKind() == Cursor::Default)
    m_pCursor.reset();
  else if (m_pCursor)
    *m_pCursor = cursor;
  else
    m_pCursor.reset(new Cursor(cursor));

  // The new cursor is stored by this point; the returns below only leave the pointer on screen
  // unchanged.
  if (!m_pFrame || !m_pFrame->getNativeView()) return;
  const Point mouse = getMouseScreenPosition() - m_pFrame->getScreenOrigin();
  Window* capture = m_pFrame->getCaptureWindow();
  if (capture && capture != this) return;
  if (!capture && !getFrameRect().contains(mouse)) return;

  Window* found = nullptr;
  if (capture == this) {
    found = this;
  } else {
    // The flag is raised only for the length of the dispatch and then put back, so a window that
    // comes here from resetCursor still ends up without a cursor of its own.
    const bool had = m_bHasOwnCursor;
    m_bHasOwnCursor = true;
    m_pFrame->dispatchMouse(MouseMove, mouse, 0, 0, found, true);
    m_bHasOwnCursor = had;
  }
  if (found != this && !force) return;
  if (m_pCursor)
    m_pCursor->apply();
  else
    resetToArrowCursor();
}

}  // namespace UI
