#pragma once

namespace UI {
namespace Native {

// The native style of a host window. Callers take the defaults and change
// single flags.
struct HostWindowStyle {
  bool borderless = false;  // no title bar; also set by embedding
  bool utility = false;     // a utility panel
  bool resizable = true;
  bool minimizable = true;
  bool maximizable = true;  // zoom and full screen
  bool closable = true;
  bool reserved = false;  // read by no backend
  bool hideButtonsWhenNoneEnabled = false;
  bool fullScreenPrimary = false;
  bool hud = false;  // heads-up panel look
  bool hideUnavailableButtons = false;

  bool operator==(const HostWindowStyle& o) const {
    return borderless == o.borderless && utility == o.utility && resizable == o.resizable &&
           minimizable == o.minimizable && maximizable == o.maximizable && closable == o.closable &&
           reserved == o.reserved && hideButtonsWhenNoneEnabled == o.hideButtonsWhenNoneEnabled &&
           fullScreenPrimary == o.fullScreenPrimary && hud == o.hud && hideUnavailableButtons == o.hideUnavailableButtons;
  }
};

}  // namespace Native
}  // namespace UI
