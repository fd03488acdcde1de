#pragma once

#include <functional>
#include <memory>

#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"
#include "ui/graphics/PNGFile.h"

namespace UI {

class DIBits;
class Frame;

// A rectangle of the frame's drawing buffer (device pixels) as an opaque
// bitmap; empty when the frame has no buffer or nothing lies inside.
std::shared_ptr<DIBits> captureFrameImage(Frame* frame, const Rect& rect);
// Eight-bit PNG with palette search; the writer's result code.
int saveImageAsPNG(const std::shared_ptr<DIBits>& image, const Util::FilePath& path, PNG::ProgressCallback callback,
                   void* context, bool optimise);
// What became of an interactive save.
enum class ScreenshotSave { Saved, NotAsked, Failed };
// Asks for a file (remembering the last folder and name in "com.tessaly"),
// confirms an overwrite and saves the frame's picture there. A failed write
// is shown to the user (showError) and answered Failed; a cancelled panel, a
// No or a frame without picture answer NotAsked.
ScreenshotSave saveScreenshot(Frame* frame);
// Puts the frame's picture, without design overlay, on the pasteboard as a
// PNG entry of the type registered under "image/png".
void copyScreenshotToPasteboard(Frame* frame);
// The colour of a screen pixel (top-left origin), always opaque: what the
// windowing system reads from the screen, or, where it cannot, the pixel of
// the windows this process shows (opaque black where none is).
unsigned int getScreenPixelColor(const Point& screenPoint);

// The pasteboard type code of the copied pictures.
unsigned int screenshotPasteboardType();

// The dialogs of the interactive save. Without a window server the save
// panel answers an empty path and the question answers No.
struct ScreenshotDialogs {
  // (start folder, start name, filter description, filter pattern, title)
  std::function<Util::FilePath(const Util::FolderPath&, const String&, const String&, const String&, const String&)>
      runSavePanel;
  // (title, text) -> true for Yes.
  std::function<bool(const String&, const String&)> askYesNo;
  // (title, text) of a failure.
  std::function<void(const String&, const String&)> showError;
};
void setScreenshotDialogs(const ScreenshotDialogs& dialogs);

}  // namespace UI
