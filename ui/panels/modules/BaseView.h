#pragma once

// The lighter base of the vintage and codec preview module views: the reset
// button and the operations through which the main window drives a view
// without knowing its type (the twins of the panel operations).
#include <map>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "ui/core/Window.h"

namespace UI {

class TavroPushButton;

namespace View {

class BaseViewInterface {
 public:
  virtual ~BaseViewInterface();

  virtual void appendFocusChain(std::vector<Window*>& chain) = 0;
  virtual void appendChildrenByName(std::vector<String>& names, std::vector<Window*>& windows,
                                    const Window* parent) = 0;
  virtual void updateMeters() = 0;
  virtual void resetMeters() = 0;
  virtual void onTrackChanged() = 0;
  virtual void onSampleRateChanged(float rate) = 0;
  virtual void resetToDefaults() = 0;

  // Emitted when the set of the view's focusable controls changes.
  Signal<> focusChainChanged;
  // With an options-dialog tab index.
  Signal<unsigned int> optionsRequested;
};

class BaseView : public Window, public BaseViewInterface {
 public:
  // The window is named with the name unchanged ("VintageEQ", ...).
  BaseView(Frame* frame, Window* parent, const String& name);
  ~BaseView() override;

  // ---- View operations, in slot order --------------------------------------------
  // Empty here; each view lists its controls.
  void appendFocusChain(std::vector<Window*>& chain) override;
  // Appends, in the order of the names, each direct child of the parent
  // with that window name; names without a child are skipped. The names
  // are emptied in every case, a null parent included.
  void appendChildrenByName(std::vector<String>& names, std::vector<Window*>& windows,
                            const Window* parent) override;
  void updateMeters() override;
  void resetMeters() override;
  void onTrackChanged() override;
  void onSampleRateChanged(float rate) override;
  // Run by a press on the reset button, which then names the step
  // "<resetUndoPrefix> Module Reset"; empty here.
  void resetToDefaults() override;

  void setResetButtonVisible(bool visible);

  // "Reset PushButton", a child window.
  TavroPushButton* resetButton = nullptr;

 protected:
  // The module's short name ("VLIM"), set by the view: the first word of
  // its reset's undo step.
  String resetUndoPrefix;

  // The bounds of w and of every window below it, keyed by the path of names
  // from w ("path/child/grandchild"), and back: a window whose path was saved
  // gets its bounds again; others keep theirs. For views that make windows
  // anew in the places the layout gave the old ones.
  static void saveBounds(Window* w, const String& path, std::map<String, Rect>& out);
  static void restoreBounds(Window* w, const String& path, const std::map<String, Rect>& saved);

 private:
  // The reset button's press or key: the reset, then its undo step.
  void resetByUser();
};

}  // namespace View
}  // namespace UI
