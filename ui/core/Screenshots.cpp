/*
 * Captures a frame's in-memory picture for a PNG file or the pasteboard, and reads single pixels
 * off the screen. Both ways out go through captureFrameImage and saveImageAsPNG, and both need a
 * frame that draws into a MemoryDrawContext with a buffer. Saving takes the buffer as it stands,
 * while copying first repaints the frame with design mode suppressed and repaints it again
 * afterwards. The panel and the questions are callbacks set through setScreenshotDialogs, each
 * tested before it is called.
 */
#include "ui/core/Screenshots.h"

#include "ui/design/mode/Design.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/Pasteboard.h"
#include "ui/core/Frame.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/graphics/DIBSection.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/MemoryDrawContext.h"
#include "ui/graphics/RectMath.h"

namespace UI {

namespace {

ScreenshotDialogs& dialogs() {
  static ScreenshotDialogs installed;
  return installed;
}

// Null for a frame that draws elsewhere, which callers take as nothing to capture.
MemoryDrawContext* frameBuffer(Frame* frame) {
  if (!frame) return nullptr;
  auto* context = dynamic_cast<MemoryDrawContext*>(frame->getDrawContext());
  return context && context->getDIBSection() ? context : nullptr;
}

PNG::WriteOptions screenshotOptions() {
  PNG::WriteOptions o;
  o.filter = 5;
  o.strategy = 0;
  o.tooFar = 4096;
  o.memLevel = 9;
  o.goodLength = o.maxLazy = o.niceLength = o.maxChain = -1;
  o.allowPalette = 1;
  o.sortPalette = 1;
  return o;
}

// The picture as PNG bytes, through a private temporary file.
std::vector<uint8_t> encodePNG(const std::shared_ptr<DIBits>& image) {
  std::error_code error;
  std::string pattern = (std::filesystem::temp_directory_path(error) / "tavro-shot-XXXXXX").string();
  // mkstemp writes the chosen name over the X's, so it needs a writable, null-terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) return {};
  // Only the unique name is needed; the picture is written and read back by path.
  close(fd);
  const std::string path(name.data());
  std::vector<uint8_t> bytes;
  if (saveImageAsPNG(image, Util::FilePath(String(path)), nullptr, nullptr, false) == PNG::Success) {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Runs after a failed write too, as mkstemp has already created the file; the caller then gets
  // no bytes.
  std::filesystem::remove(path, error);
  return bytes;
}

}  // namespace

void setScreenshotDialogs(const ScreenshotDialogs& d) { dialogs() = d; }

unsigned int screenshotPasteboardType() {
  static const unsigned int code = Util::RegisterPasteboardType(String("image/png"), 0x706E6720u);
  return code;
}

std::shared_ptr<DIBits> captureFrameImage(Frame* frame, const Rect& rect) {
  MemoryDrawContext* context = frameBuffer(frame);
  if (!context) return nullptr;
  const std::shared_ptr<DIBits> shot = context->snapshot();
  if (!shot || shot->isEmpty()) return nullptr;
  // Clipped to the snapshot, so the row reads below stay inside it.
  const Rect r = Gfx::intersect(rect, shot->getRect());
  if (Gfx::isEmpty(r)) return nullptr;
  std::shared_ptr<DIBits> capture = DIBits::create(Size(Gfx::width(r), Gfx::height(r)));
  if (!capture || capture->isEmpty()) return nullptr;
  for (int y = r.top; y <= r.bottom; ++y) {
    const uint32_t* src = shot->getRow(y);
    uint32_t* dst = capture->getRow(y - r.top);
    // Columns run to the inclusive right edge and are stored from 0. Alpha is forced to 255, so
    // 0x00123456 becomes 0xFF123456.
    for (int x = r.left; x <= r.right; ++x) dst[x - r.left] = src[x] | 0xFF000000u;
  }
  return capture;
}

int saveImageAsPNG(const std::shared_ptr<DIBits>& image, const Util::FilePath& path, PNG::ProgressCallback callback,
                   void* context, bool optimise) {
  PNG::Bitmap bitmap;
  if (image && !image->isEmpty())
    bitmap.setSize(static_cast<unsigned>(image->getWidth()), static_cast<unsigned>(image->getHeight()), false);
  for (uint32_t y = 0; y < bitmap.height; ++y) {
    const uint32_t* row = image->getRow(static_cast<int>(y));
    for (uint32_t x = 0; x < bitmap.width; ++x) {
      // The channels are floats from 0 to 255 and the alpha byte is dropped: 0xFF336699 gives 51,
      // 102 and 153.
      bitmap.redRows[y][x] = static_cast<float>((row[x] >> 16) & 0xFF);
      bitmap.greenRows[y][x] = static_cast<float>((row[x] >> 8) & 0xFF);
      bitmap.blueRows[y][x] = static_cast<float>(row[x] & 0xFF);
    }
  }
  return PNG::writeFile(path.GetRawString(), bitmap, false, optimise, callback, context, screenshotOptions());
}

namespace {

// The area of the frame's design capture rectangle: the whole frame unless
// a design tool set one.
Rect captureRectOf(Frame* frame) {
  // The area design mode's pixel zoom chose, else the whole frame.
  const Design* design = frame->getDesign();
  // A capture rectangle that lies outside the frame gives an empty result; both callers test for
  // that.
  if (!design || !design->hasCaptureRect()) return frame->getRect();
  return Rect::intersect(design->getCaptureRect(), frame->getRect());
}

}  // namespace

// Runs the whole exchange: panel, overwrite question, capture, write, error message. NotAsked
// covers a cancelled panel or question, and also an empty capture area or a failed capture; Failed
// means that the PNG writer did not report success.
ScreenshotSave saveScreenshot(Frame* frame) {
  if (!frame) return ScreenshotSave::NotAsked;
  Util::ConfigFile preferences(String("com.tessaly"));
  const Util::FolderPath folder(preferences.GetString("LastScreenShotFolder", String("")));
  const String name = preferences.GetString("LastScreenShotFilename", String(""));
  const ScreenshotDialogs& d = dialogs();
  Util::FilePath path;
  if (d.runSavePanel)
    path = d.runSavePanel(folder, name, String("Screenshots (*.png)"), String("*.png"), String("Save Screenshot"));
  if (path.IsEmpty()) return ScreenshotSave::NotAsked;
  // Done before the overwrite test, so the question is about the name really written: shot.PNG
  // stays, shot.jpg becomes shot.jpg.png.
  if (path.GetExtension().ToLower() != String("png")) path = Util::FilePath(path.GetRawString() + String(".png"));
  std::error_code error;
  if (std::filesystem::exists(path.GetRawString().StdString(), error)) {
    const String text = String("The file %1 already exists, are you sure you want to overwrite it?")
                            .Arg(path.GetFileName());
    // Without a way to ask, an existing file is left alone.
    if (!d.askYesNo || !d.askYesNo(String("Confirm Overwrite"), text)) return ScreenshotSave::NotAsked;
  }
  String folderText = path.GetFolder().GetRawString();
  if (!folderText.StdString().empty() && folderText.StdString().back() != '/') folderText = folderText + String("/");
  // Remembered before the write, so a failed save still offers this place next time.
  preferences.SetString("LastScreenShotFolder", folderText);
  preferences.SetString("LastScreenShotFilename", path.GetFileName());
  ScreenshotSave outcome = ScreenshotSave::NotAsked;
  const Rect captureRect = captureRectOf(frame);
  if (!Gfx::isEmpty(captureRect)) {
    const std::shared_ptr<DIBits> capture = captureFrameImage(frame, captureRect);
    if (capture) {
      const int result = saveImageAsPNG(capture, path, nullptr, nullptr, true);
      outcome = result == PNG::Success ? ScreenshotSave::Saved : ScreenshotSave::Failed;
      if (outcome == ScreenshotSave::Failed && d.showError) {
        const String reason = result == PNG::CannotOpen ? String("The file could not be written.")
                                                        : String("The picture could not be encoded.");
        d.showError(String("Screenshot Not Saved"),
                    String("The screenshot could not be saved as %1. %2").Arg(path.GetRawString()).Arg(reason));
      }
    }
  }
  preferences.Synchronize();
  return outcome;
}

void copyScreenshotToPasteboard(Frame* frame) {
  // A null frame gets an empty rectangle, and frameBuffer answers null for it too, so the next
  // line returns before the frame is used.
  const Rect captureRect = frame ? captureRectOf(frame) : Rect(0, -1, 0, -1);
  if (!frameBuffer(frame) || Gfx::isEmpty(captureRect)) return;
  // The earlier state is kept, not assumed to be off, and is put back before the capture is
  // tested, so a failed capture does not leave design mode suppressed.
  const bool suppressed = frame->isDesignModeSuppressed();
  frame->setDesignModeSuppressed(true);
  frame->invalidateRect(frame->getRect());
  frame->paintNow(true);
  const std::shared_ptr<DIBits> capture = captureFrameImage(frame, captureRect);
  frame->setDesignModeSuppressed(suppressed);
  frame->invalidateRect(frame->getRect());
  frame->paintNow(true);
  if (!capture) return;
  const std::vector<uint8_t> png = encodePNG(capture);
  // An encoding failure leaves the pasteboard as it was.
  if (!png.empty())
    Util::SetPasteboardData(nullptr, checked_value<unsigned int>(screenshotPasteboardType()), png, String());
}

// Asks the platform for the pixel first and otherwise reads the buffer of the window under the
// point. Opaque black stands for a pixel that neither can give.
unsigned int getScreenPixelColor(const Point& screenPoint) {
  const checked_value<unsigned int> screen = Native::readScreenPixel(screenPoint);
  if (screen.valid()) return screen.get() | 0xFF000000u;
  Native::NativeView* view = Native::getViewAtScreenPoint(screenPoint);
  Native::HostWindow* host = view ? view->getHostWindow() : nullptr;
  auto* context = host ? dynamic_cast<MemoryDrawContext*>(host->getDrawContext()) : nullptr;
  const std::shared_ptr<Native::DIBSection> buffer = context ? context->getDIBSection() : nullptr;
  if (!buffer || !buffer->getPixels()) return 0xFF000000u;
  // The view is not null here, since the buffer was reached only through it.
  const Rect viewRect = Native::getViewScreenRect(view);
  const Point origin(viewRect.left, viewRect.top);
  const float s = buffer->getScaleFactor();
  // Screen points become buffer pixels: 10 to the right of the view's edge at scale 2 is column
  // 20.
  const int x = Gfx::roundHalfAway(static_cast<float>(screenPoint.x - origin.x) * s);
  const int y = Gfx::roundHalfAway(static_cast<float>(screenPoint.y - origin.y) * s);
  if (x < 0 || y < 0 || x >= buffer->getWidth() || y >= buffer->getHeight()) return 0xFF000000u;
  return buffer->row(y)[x] | 0xFF000000u;
}

}  // namespace UI
