#pragma once

#include <vector>

#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"

namespace UI {
namespace Native {

class HostWindow;
class NativeView;

// Application-modal message boxes and questions, drawn by this system in a
// window of their own and run in the one event loop. Without a window server
// nothing is shown and the questions answer their safe choice (no, cancel;
// askYesNoCancel reports a cancel). The box draws its title in a bar across
// its top (there may be no window manager to draw one), names its window
// after it, and hands it, with the text, to getShowingMessageBox.
void showMessage(NativeView* pParent, const String& title, const String& text, int reserved = 0,
                 unsigned style = 0);
// True for "OK"; with bCancelDefault "Cancel" is the first (default) button.
bool askOkCancel(NativeView* pParent, const String& title, const String& text, bool bCancelDefault = false,
                 int reserved = 0, unsigned style = 0);
// True for "Yes"; with bNoDefault "No" is the first (default) button.
bool askYesNo(NativeView* pParent, const String& title, const String& text, bool bNoDefault = false,
              int reserved = 0, unsigned style = 0);
// "Yes", "Cancel", "No": true for Yes; bCancelled is set for Cancel.
bool askYesNoCancel(bool& bCancelled, NativeView* pParent, const String& title, const String& text,
                    bool bDefault = false, int reserved = 0, unsigned style = 0);
// "Retry" and "Cancel": true for Retry; with bCancelDefault "Cancel" is first.
bool askRetryCancel(NativeView* pParent, const String& title, const String& text, bool bCancelDefault = false,
                    int reserved = 0, unsigned style = 0);

// The icon style of a style index: 0 informational, 1 critical, 2 warning,
// 3 and 4 informational, -1 (the default style) for any other.
int alertStyleForIndex(unsigned style);

// The box being shown; null while none is. For scripts and accessibility.
struct ShowingMessageBox {
  HostWindow* host = nullptr;
  String title;
  String text;
  int alertStyle = -1;
  std::vector<String> buttons;
  // Button rectangles in the box's frame.
  std::vector<Rect> buttonRects;
};
bool getShowingMessageBox(ShowingMessageBox& out);

// Whether a window server is there to show windows on.
bool hasWindowServer();

}  // namespace Native
}  // namespace UI
