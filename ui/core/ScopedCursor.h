#pragma once

#include "ui/core/Cursor.h"

namespace UI {

// Shows a cursor for the lifetime of the object. Afterwards the cursor that
// was current at construction comes back (restorePrevious, the default), or
// the given restore cursor when restorePrevious is false or no cursor was
// current.
class ScopedCursor {
 public:
  explicit ScopedCursor(const Cursor& show, const Cursor& restore = Cursor(), bool restorePrevious = true);
  ~ScopedCursor();
  ScopedCursor(const ScopedCursor&) = delete;
  ScopedCursor& operator=(const ScopedCursor&) = delete;

 private:
  NativeCursorPtr m_spPrevious;
  Cursor m_restore;
};

}  // namespace UI
