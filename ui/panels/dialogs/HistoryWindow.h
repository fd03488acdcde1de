#pragma once

// The undo history as the module panels use it: each edit that a panel makes
// outside a parameter's own undo text is recorded as one named step. This
// form records nothing; the history window proper (snapshots, list, letter
// slots) derives its behaviour from here, and tests subclass it to see the
// steps.
#include "TsBase/Util/String.h"

namespace UI {

class HistoryWindow {
 public:
  HistoryWindow() = default;
  HistoryWindow(const HistoryWindow&) = delete;
  HistoryWindow& operator=(const HistoryWindow&) = delete;
  virtual ~HistoryWindow() = default;

  // Records a new step named by the text after the current one.
  virtual void addHistoryStep(const String& text) { (void)text; }
};

}  // namespace UI
