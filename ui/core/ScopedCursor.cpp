/*
 * Reads the current native cursor before applying the new one, so that the destructor can put it
 * back.
 */
#include "ui/core/ScopedCursor.h"

namespace UI {

ScopedCursor::ScopedCursor(const Cursor& show, const Cursor& restore, bool restorePrevious) : m_restore(restore) {
  if (restorePrevious) m_spPrevious = getCursorPlatform().getCurrentCursor();
  show.apply();
}

ScopedCursor::~ScopedCursor() {
  if (m_spPrevious)
    setNativeCursor(m_spPrevious);
  else
    m_restore.apply();
}

}  // namespace UI
