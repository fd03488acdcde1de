/*
 * Captures a painted frame as an image, saves it as a PNG through a save panel and copies it to
 * the pasteboard, then checks pixels, files and messages. The fixture swaps the real dialogs for
 * callbacks that answer from its own fields and record what they were asked. A test sets
 * answerPath and answerYes before it calls saveScreenshot, then reads the offered folder and name,
 * the questions and the errors. Rectangles list left, right, top and bottom with both ends
 * included, so 10 to 39 is 30 pixels wide.
 */
#include "ui/core/Screenshots.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/Pasteboard.h"
#include "ui/core/tests/FrameFixture.h"
#include "ui/design/mode/Design.h"
#include "ui/graphics/DIBSection.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/MemoryDrawContext.h"
#include "ui/graphics/tests/PNGTestSupport.h"

namespace UI {
namespace {

// A painted 200 x 100 frame at screen (1000, 500), preferences in a private
// folder, and scripted save dialogs.
class Screenshots : public frame_test::FrameFixture {
 protected:
  Screenshots() : FrameFixture(true) {
    frame->setDrawEnabled(true);
    const char* old = std::getenv("XDG_CONFIG_HOME");
    m_hadConfig = old != nullptr;
    // The old value is copied at once because a later setenv may invalidate the pointer that
    // getenv returned.
    if (old) m_oldConfig = old;
    // The redirection comes before the first save, so the remembered folder and filename of these
    // tests never land in the user's own preferences.
    setenv("XDG_CONFIG_HOME", m_dir.path.c_str(), 1);
    ScreenshotDialogs d;
    d.runSavePanel = [this](const Util::FolderPath& folder, const String& name, const String& description,
                            const String& pattern, const String& title) {
      offeredFolder = folder.GetRawString().StdString();
      offeredName = name.StdString();
      EXPECT_EQ(description, String("Screenshots (*.png)"));
      EXPECT_EQ(pattern, String("*.png"));
      EXPECT_EQ(title, String("Save Screenshot"));
      // An empty answerPath stands for a panel that the user cancelled; otherwise the panel
      // answers with exactly that path, without adding an extension.
      return answerPath.empty() ? Util::FilePath() : Util::FilePath(String(answerPath));
    };
    d.askYesNo = [this](const String& title, const String& text) {
      EXPECT_EQ(title, String("Confirm Overwrite"));
      questions.push_back(text.StdString());
      return answerYes;
    };
    d.showError = [this](const String& title, const String& text) {
      errors.push_back(title.StdString() + ": " + text.StdString());
    };
    setScreenshotDialogs(d);
    auto* w = make(nullptr, "Fill", 0, 0, 200, 100);
    w->fillColor = 0xFF336699u;
    frame->invalidateRect(frame->getRect());
    // The frame has to be painted before a test runs, since the captures read the pixels already
    // in its buffer.
    frame->paintNow(true);
  }
  ~Screenshots() override {
    // The installed callbacks hold a pointer to this fixture, so they are replaced before its
    // members are destroyed.
    setScreenshotDialogs(ScreenshotDialogs());
    if (m_hadConfig)
      setenv("XDG_CONFIG_HOME", m_oldConfig.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }
  // The result is null when the frame draws through another kind of context, which is why the
  // pixel test asserts on it first.
  MemoryDrawContext* buffer() { return dynamic_cast<MemoryDrawContext*>(frame->getDrawContext()); }

  testing_png::TempFolder m_dir;
  std::string m_oldConfig;
  bool m_hadConfig = false;
  std::string answerPath, offeredFolder, offeredName;
  bool answerYes = false;
  std::vector<std::string> questions, errors;
};

TEST_F(Screenshots, CaptureIsOpaqueAndCutToTheBuffer) {
  ASSERT_NE(buffer(), nullptr);
  auto section = buffer()->getDIBSection();
  ASSERT_NE(section, nullptr);
  // The pixel at x 4, y 3 gets a zero alpha byte on purpose. The capture must return it as
  // 0xFF112233, with the colour kept and the alpha forced to opaque.
  section->row(3)[4] = 0x00112233u;
  auto capture = captureFrameImage(frame, Rect(-10, 49, -10, 49));
  ASSERT_NE(capture, nullptr);
  // The request covers -10 to 49 on both axes; cutting it to the buffer leaves 0 to 49, so 50 x
  // 50, and pixel (0, 0) of the capture is still pixel (0, 0) of the buffer.
  EXPECT_EQ(capture->getSize(), Size(50, 50));
  EXPECT_EQ(capture->getPixel(4, 3), 0xFF112233u);
  EXPECT_EQ(capture->getPixel(10, 10), 0xFF336699u);
  // Columns 300 to 400 lie wholly outside the 200 pixel wide frame. Nothing is left after the cut,
  // and the answer is null rather than an empty image. A null frame gets the same answer.
  EXPECT_EQ(captureFrameImage(frame, Rect(300, 400, 0, 10)), nullptr);
  EXPECT_EQ(captureFrameImage(nullptr, Rect(0, 10, 0, 10)), nullptr);
}

TEST_F(Screenshots, SaveAddsTheExtensionAndRemembersTheChoice) {
  answerPath = m_dir.file("shot");
  saveScreenshot(frame);
  const std::string saved = m_dir.file("shot.png");
  ASSERT_TRUE(std::filesystem::exists(saved));
  PNG::Bitmap back;
  ASSERT_EQ(PNG::readFile(saved.c_str(), back, false), PNG::Success);
  EXPECT_EQ(back.width, 200u);
  // The fill 0xFF336699 has red 0x33, so this also catches swapped colour channels in the written
  // file.
  EXPECT_EQ(back.red[0], 0x33);
  EXPECT_TRUE(questions.empty());

  // The next panel opens where the last save went.
  answerPath = m_dir.file("Shot.PNG");
  saveScreenshot(frame);
  EXPECT_EQ(offeredFolder, m_dir.path + "/");
  // The remembered name is the one written to disk, with its extension, not the "shot" that the
  // panel returned.
  EXPECT_EQ(offeredName, "shot.png");
  EXPECT_TRUE(std::filesystem::exists(m_dir.file("Shot.PNG")));
  // The extension is recognised whatever its case, so ".PNG" does not get a second ".png"
  // appended.
  EXPECT_FALSE(std::filesystem::exists(m_dir.file("Shot.PNG.png")));
}

TEST_F(Screenshots, ExistingFileIsOnlyReplacedAfterYes) {
  const std::string path = m_dir.file("a.png");
  { std::ofstream(path) << "old"; }
  answerPath = path;
  saveScreenshot(frame);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], "The file a.png already exists, are you sure you want to overwrite it?");
  // answerYes is still false here, so the file must keep the 3 bytes of "old".
  EXPECT_EQ(std::filesystem::file_size(path), 3u);
  // A refused overwrite must not be remembered either: the lookup falls back to the default passed
  // to it.
  Util::ConfigFile prefs(String("com.tessaly"));
  EXPECT_EQ(prefs.GetString("LastScreenShotFilename", String("")), String(""));

  answerYes = true;
  saveScreenshot(frame);
  EXPECT_GT(std::filesystem::file_size(path), 3u);

  // A cancelled panel writes nothing.
  answerPath.clear();
  saveScreenshot(frame);
  // The second question came from the accepted overwrite; the cancelled panel adds none, because
  // there is no path to check.
  EXPECT_EQ(questions.size(), 2u);
}

TEST_F(Screenshots, TheOutcomeOfTheSaveIsAnsweredAndAFailureShown) {
  answerPath = m_dir.file("ok.png");
  EXPECT_EQ(saveScreenshot(frame), ScreenshotSave::Saved);
  EXPECT_TRUE(errors.empty());

  // The parent folder does not exist and saving does not create it, so the write fails after the
  // panel has been answered.
  const std::string unwritable = m_dir.file("no such folder/shot.png");
  answerPath = unwritable;
  EXPECT_EQ(saveScreenshot(frame), ScreenshotSave::Failed);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Screenshot Not Saved: The screenshot could not be saved as " + unwritable +
                           ". The file could not be written.");
  EXPECT_FALSE(std::filesystem::exists(unwritable));

  answerPath.clear();
  // A cancelled panel has a result of its own, so a caller can tell it from a failure, and no
  // error is shown for it.
  EXPECT_EQ(saveScreenshot(frame), ScreenshotSave::NotAsked);
  EXPECT_EQ(errors.size(), 1u);
}

TEST_F(Screenshots, CopyPutsAPictureOfTheFrameOnThePasteboard) {
  copyScreenshotToPasteboard(frame);
  ASSERT_TRUE(Util::PasteboardHasData(screenshotPasteboardType()));
  std::vector<uint8_t> png;
  Util::GetPasteboardData(nullptr, screenshotPasteboardType(), png, 100000000);
  PNG::Bitmap picture;
  ASSERT_EQ(PNG::readMemory(png.data(), png.size(), picture), PNG::Success);
  EXPECT_EQ(picture.width, 200u);
  EXPECT_EQ(picture.height, 100u);
  EXPECT_EQ(picture.blue[0], 0x99);
  // Design mode must not be left suppressed once the copy is done.
  EXPECT_FALSE(frame->isDesignModeSuppressed());

  // The capture rectangle that design mode holds narrows the copy, clipped to the frame.
  frame->getDesign()->setCaptureRect(Rect(10, 39, 20, 24));
  copyScreenshotToPasteboard(frame);
  Util::GetPasteboardData(nullptr, screenshotPasteboardType(), png, 100000000);
  ASSERT_EQ(PNG::readMemory(png.data(), png.size(), picture), PNG::Success);
  // Columns 10 to 39 make 30 pixels and rows 20 to 24 make 5.
  EXPECT_EQ(picture.width, 30u);
  EXPECT_EQ(picture.height, 5u);
  frame->getDesign()->setCaptureRect(Rect(190, 400, 90, 300));
  copyScreenshotToPasteboard(frame);
  Util::GetPasteboardData(nullptr, screenshotPasteboardType(), png, 100000000);
  ASSERT_EQ(PNG::readMemory(png.data(), png.size(), picture), PNG::Success);
  // The rectangle runs past the right and bottom edges. Clipping to the 200 x 100 frame leaves
  // columns 190 to 199 and rows 90 to 99, so 10 x 10.
  EXPECT_EQ(picture.width, 10u);
  EXPECT_EQ(picture.height, 10u);
}

TEST_F(Screenshots, CopyAndSaveTakeTheDesignCaptureRectangle) {
  frame->getDesign()->setCaptureRect(Rect(10, 49, 20, 39));
  copyScreenshotToPasteboard(frame);
  std::vector<uint8_t> png;
  Util::GetPasteboardData(nullptr, screenshotPasteboardType(), png, 100000000);
  PNG::Bitmap picture;
  ASSERT_EQ(PNG::readMemory(png.data(), png.size(), picture), PNG::Success);
  EXPECT_EQ(picture.width, 40u);
  EXPECT_EQ(picture.height, 20u);
  answerPath = m_dir.file("area.png");
  // The capture rectangle is still set after the copy, so the save must produce the same 40 x 20
  // area as the pasteboard did.
  saveScreenshot(frame);
  PNG::Bitmap back;
  ASSERT_EQ(PNG::readFile(m_dir.file("area.png").c_str(), back, false), PNG::Success);
  EXPECT_EQ(back.width, 40u);
  EXPECT_EQ(back.height, 20u);
}

TEST_F(Screenshots, ScreenPixelsComeFromTheWindowUnderThePoint) {
  // The frame sits at screen (1000, 500), so this reads its pixel (5, 5). The second point has no
  // frame under it and gives opaque black.
  EXPECT_EQ(getScreenPixelColor(Point(1005, 505)), 0xFF336699u);
  EXPECT_EQ(getScreenPixelColor(Point(10, 10)), 0xFF000000u);
}

}  // namespace
}  // namespace UI
