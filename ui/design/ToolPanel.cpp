/*
 * Opens a design tool's panel and installs its root window, and makes the labels such panels use.
 * The host is opened before the frame is set up, and the frame's size is read last to decide
 * whether the root needs the default size. Host, canvas and frame may each be null, but root may
 * not.
 */
#include "ui/design/ToolPanel.h"

#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/HostWindowStyle.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/Window.h"
#include "ui/widgets/Text.h"

namespace UI {

void openToolPanel(Native::HostWindow* host, Canvas* canvas, Frame* frame, Window* root, const ToolPanelSpec& spec) {
  if (host && canvas) {
    Native::HostWindowStyle style;
    style.utility = true;
    style.resizable = true;
    style.minimizable = true;
    style.maximizable = false;
    style.closable = true;
    // The spec gives the content area, while the host opens by its outer frame; the style has to
    // be complete here, since the conversion depends on it.
    const Rect frameRect = Native::frameRectForContentRect(spec.content, false, style);
    host->openWithSavedGeometry(canvas->getParentNativeView(), nullptr, spec.name, frameRect, false, true, style,
                                false, false);
    host->setMinWidth(spec.minWidth);
    host->setMinHeight(spec.minHeight);
    host->setTitle(spec.name, false);
  }
  if (frame) {
    frame->setDesignSuppressed(true);
    frame->setDrawEnabled(true);
    frame->setRootWindow(root);
    frame->setBackgroundColor(checked_value<unsigned int>(spec.backgroundColor));
  }
  // The root takes the panel's size; without an open panel, the default.
  if (!frame || frame->getSize().width <= 0 || frame->getSize().height <= 0)
    root->setBounds(0, 0, spec.defaultWidth, spec.defaultHeight);
}

Text* makeToolLabel(Frame* frame, Window* parent, const String& name, const String& text) {
  return new Text(frame, parent, name, text, checked_value<unsigned int>(), Window::LayoutCodeMadeNoGeometry,
                  checked_value<Point>(), checked_value<unsigned int>(0xFF000000u), checked_value<String>(), true);
}

}  // namespace UI
