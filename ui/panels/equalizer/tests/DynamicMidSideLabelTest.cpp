/*
 * Drives the label through processing mode and channel calls and checks which of four pictures it
 * shows, along with its visibility, size and position. The fixture builds one label at a fixed
 * corner, and its helpers turn picture names into loaded images so that tests can compare by name.
 * The remaining tests change picture paths, through a property or a style sheet, and record what
 * drawing emits.
 */
#include "ui/panels/equalizer/DynamicMidSideLabel.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "TsBase/Util/ResourceManager.h"
#include "ui/core/Canvas.h"
#include "ui/core/tests/ScratchResources.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::DynamicMidSideLabel;

const char* const kFolder = "UI/png/Mid Side Section/SpectrumIndicators/";

// The name is the file's stem under kFolder: "mid" loads mid.png from there.
std::shared_ptr<UI::DIBits> Picture(const char* name) {
  return UI::loadEmbeddedImage(String(std::string(kFolder) + name + ".png"));
}

class DynamicMidSideLabelTest : public widget_test::WidgetFixture {
 protected:
  DynamicMidSideLabelTest() {
    Util::ResourceManager& resources = Util::ResourceManager::GetInstance();
    // The resource manager is shared by the whole process, so an earlier test may already have
    // loaded it.
    if (!resources.IsLoaded()) resources.LoadArchive(Util::FolderPath("/nonexistent"));
    label = new DynamicMidSideLabel(frame, root, "Equalizer Spectrum Mid Side Label");
    // Moves the label but keeps the size its constructor chose. The corner is off zero so that a
    // later resize which also moved the label would be noticed.
    label->setBounds(12, 30, label->getWidth(), label->getHeight());
  }
  // The picture shown, by name; "" for none of the four.
  std::string shown() const {
    // Compares shared pointers, not pixels, so it relies on loading the same path again giving the
    // same image object.
    for (const char* n : {"mid", "side", "left", "right"})
      if (label->getShownPicture() == Picture(n)) return n;
    return "";
  }
  UI::Size size(const char* name) const { return Picture(name)->getSize(); }

  DynamicMidSideLabel* label;
};

TEST_F(DynamicMidSideLabelTest, StartsVisibleOnTheMidPictureAtItsSize) {
  // Must come first: with missing pictures, shown() would compare null with null and still answer
  // "mid".
  for (const char* n : {"mid", "side", "left", "right"}) ASSERT_TRUE(Picture(n) && !Picture(n)->isEmpty()) << n;
  EXPECT_TRUE(label->isVisible());
  EXPECT_EQ(shown(), "mid");
  EXPECT_EQ(label->getSize(), size("mid"));
  EXPECT_EQ(label->getProcessingMode(), 0u);
  // The second channel is the initial one, which is why MidSide alone gives "side" in the table of
  // the next test.
  EXPECT_FALSE(label->isFirstChannelSelected());
  EXPECT_EQ(label->getDynamicLayout(), UI::Window::LayoutCodeMadeNoGeometry);
  EXPECT_EQ(label->getProperty<String>("Left Label Image").value_or(String()),
            String(std::string(kFolder) + "left.png"));
}

// Mode and channel calls, in order, and where they leave the label.
TEST_F(DynamicMidSideLabelTest, ModeAndChannelChooseThePictureAndTheSize) {
  enum Call { Stereo, MidSide, LeftRight, Mode3, First, Second };
  struct Case {
    std::vector<Call> calls;
    bool visible;
    const char* picture;
    unsigned mode;
  };
  // The channel is remembered while hidden: First then LeftRight gives "left". Modes 0 and 3 keep
  // the current picture, so LeftRight, Stereo, First stays on "right". Mode 0 hides the label,
  // while mode 3 leaves visibility as it was: shown after MidSide, hidden after Stereo.
  const Case cases[] = {
      {{Stereo}, false, "mid", 0},
      {{Stereo, First}, false, "mid", 0},
      {{MidSide}, true, "side", 1},
      {{MidSide, First}, true, "mid", 1},
      {{First, MidSide, Second}, true, "side", 1},
      {{LeftRight}, true, "right", 2},
      {{First, LeftRight}, true, "left", 2},
      {{LeftRight, First, Second}, true, "right", 2},
      {{MidSide, Mode3}, true, "side", 3},
      {{MidSide, Mode3, First}, true, "side", 3},
      {{Stereo, Mode3}, false, "mid", 3},
      {{LeftRight, Stereo, First}, false, "right", 0},
      {{LeftRight, Stereo, MidSide}, true, "side", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case with " << c.calls.size() << " calls ending in mode " << c.mode
                                      << " " << c.picture);
    // Mode and channel persist between calls, so each case needs a new label.
    delete label;
    label = new DynamicMidSideLabel(frame, root, "Label");
    label->setBounds(12, 30, label->getWidth(), label->getHeight());
    for (Call call : c.calls) {
      switch (call) {
        case Stereo: label->setProcessingMode(0); break;
        case MidSide: label->setProcessingMode(1); break;
        case LeftRight: label->setProcessingMode(2); break;
        case Mode3: label->setProcessingMode(3); break;
        case First: label->showFirstChannel(); break;
        case Second: label->showSecondChannel(); break;
      }
    }
    EXPECT_EQ(label->isVisible(), c.visible);
    EXPECT_EQ(shown(), c.picture);
    EXPECT_EQ(label->getSize(), size(c.picture));
    EXPECT_EQ(label->getProcessingMode(), c.mode);
    // The top-left corner stays where the owner put it.
    EXPECT_EQ(label->getRect().left, 12);
    EXPECT_EQ(label->getRect().top, 30);
  }
}

TEST_F(DynamicMidSideLabelTest, ANewPicturePathShowsFromTheNextCallOn) {
  label->showFirstChannel();
  label->setProcessingMode(2);
  ASSERT_EQ(shown(), "left");
  label->setProperty<String>("Left Label Image", String(std::string(kFolder) + "mid.png"));
  // Setting the path alone changes neither picture nor size; the repeated channel call below picks
  // it up.
  EXPECT_EQ(shown(), "left");
  EXPECT_EQ(label->getSize(), size("left"));
  label->showFirstChannel();
  EXPECT_EQ(shown(), "mid");
  EXPECT_EQ(label->getSize(), size("mid"));

  // A path that loads nothing leaves an empty slot: nothing drawn, the size
  // kept.
  label->setProperty<String>("Side Label Image", String("UI/png/Nothing Here.png"));
  label->setProcessingMode(1);
  // The first channel is still selected, so mode 1 shows the mid picture until this call switches
  // to the side slot.
  label->showSecondChannel();
  EXPECT_EQ(label->getShownPicture(), nullptr);
  EXPECT_EQ(label->getSize(), size("mid"));
  widget_test::RecordingDrawContext dc;
  label->draw(dc);
  EXPECT_TRUE(dc.blits.empty());
  EXPECT_TRUE(dc.bitmaps.empty());
}

// A style sheet entry for the label's class gives a picture's first path.
TEST_F(DynamicMidSideLabelTest, TheStyleSheetChoosesTheFirstPictures) {
  UITest::ScratchResources resources;
  resources.write("UI/StyleSheet.json", R"({"Classes": [{"ClassName": "DynamicMidSideLabel", "Properties": [
      {"PropertyName": "Mid Label Image", "PropertyType": "Image",
       "Value": "UI/png/Mid Side Section/SpectrumIndicators/right.png"}]}]})");
  ASSERT_TRUE(canvas->loadStyleSheet());
  // Built after the sheet is loaded, because the fixture's label already took its first paths in
  // its constructor.
  DynamicMidSideLabel styled(frame, root, "Styled Label");
  EXPECT_EQ(styled.getProperty<String>("Mid Label Image").value_or(String()),
            String(std::string(kFolder) + "right.png"));
  EXPECT_EQ(styled.getProperty<String>("Side Label Image").value_or(String()),
            String(std::string(kFolder) + "side.png"));
  // A new label starts on its mid slot, which the sheet points at right.png.
  EXPECT_EQ(styled.getShownPicture(), Picture("right"));
  EXPECT_EQ(styled.getSize(), size("right"));
}

TEST_F(DynamicMidSideLabelTest, DrawsThePictureWholeAtItsOrigin) {
  label->setProcessingMode(1);
  widget_test::RecordingDrawContext dc;
  label->draw(dc);
  ASSERT_EQ(dc.blits.size(), 1u);
  // Drawing uses the label's own coordinates, so the blit lands at 0,0 although the label sits at
  // 12,30.
  EXPECT_EQ(dc.blits[0].at, UI::Point(0, 0));
  EXPECT_EQ(dc.blits[0].source, Picture("side")->getRect());
  EXPECT_EQ(dc.blits[0].alpha, 255);
  EXPECT_TRUE(matchesGolden(render(label, 0xFF3C5A3Cu), "DynamicMidSideLabel_side"));
}

}  // namespace
