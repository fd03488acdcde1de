// Geometry history of design mode: undo and redo of geometry snapshots, and
// the A/B switch between the current and the original geometry.
#include "ui/core/Window.h"
#include "ui/design/mode/Design.h"
#include "ui/design/mode/DesignAidBase.h"

#include <algorithm>

namespace UI {

Design::GeometrySnapshot Design::takeSnapshot() const {
  GeometrySnapshot snapshot;
  for (const auto& known : m_knownWindows) {
    Window* w = known.first;
    const bool selected = std::find(m_selection.begin(), m_selection.end(), w) != m_selection.end();
    snapshot[w] = GeometryEntry{w->getRect(), selected};
  }
  return snapshot;
}

void Design::pushUndoSnapshot() {
  m_undoStack.push_back(takeSnapshot());
  m_redoStack.clear();
}

void Design::undo() { restoreSnapshot(m_undoStack, m_redoStack); }

void Design::redo() { restoreSnapshot(m_redoStack, m_undoStack); }

void Design::restoreSnapshot(std::vector<GeometrySnapshot>& source, std::vector<GeometrySnapshot>& destination) {
  if (source.empty()) return;
  destination.push_back(takeSnapshot());
  const GeometrySnapshot snapshot = std::move(source.back());
  source.pop_back();
  for (Window* w : m_selection) invalidateWindowDecoration(w);
  m_selection.clear();
  for (const auto& entry : snapshot) {
    Window* w = entry.first;
    invalidateWindowDecoration(w);
    w->setBounds(entry.second.rect);
    if (entry.second.bSelected) addToSelection(w);
  }
}

void Design::toggleGeometry(bool bAll) {
  pushUndoSnapshot();
  std::vector<Window*> windows;
  if (bAll)
    for (const auto& known : m_knownWindows) windows.push_back(known.first);
  else
    windows = m_selection;
  std::map<Window*, Rect>& store = bAll ? m_abAll : m_abSelection;
  for (Window* w : m_selection) invalidateWindowDecoration(w);
  if (!store.empty()) {
    for (Window* w : windows) {
      const auto it = store.find(w);
      if (it != store.end()) w->setBounds(it->second);
    }
    store.clear();
  } else {
    for (Window* w : windows) {
      store[w] = w->getRect();
      // A window that was never selected has no original geometry and gets
      // the empty rectangle.
      const auto known = m_knownWindows.emplace(w, Rect(0, -1, 0, -1)).first;
      w->setBounds(known->second);
    }
  }
  if (m_pDesignAid) m_pDesignAid->refresh();
  invalidateIndicatorArea();
  for (Window* w : m_selection) invalidateWindowDecoration(w);
  updateStatusText();
}

void Design::geometryChanged(bool bForgetAB) {
  if (bForgetAB) {
    m_abSelection.clear();
    m_abAll.clear();
  }
  if (m_pDesignAid) m_pDesignAid->refresh();
  invalidateIndicatorArea();
  for (Window* w : m_selection) invalidateWindowDecoration(w);
  updateStatusText();
}

}  // namespace UI
