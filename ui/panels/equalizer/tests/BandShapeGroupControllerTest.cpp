/*
 * Checks that a band's shape (17 values) and the group that shape belongs to (5 values) stay in
 * step through a controller that follows both parameters. A change of shape selects its group and
 * becomes that group's remembered variant; a change of group sets the shape remembered for it. The
 * tests build the controller on counting parameters, change one side, then compare shape, group,
 * remembered list and the number of sets. The parameters have to outlive the controller, and the
 * counters are reset just before the step being measured.
 */
#include "ui/panels/equalizer/BandShapeGroupController.h"

#include <array>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/SystemInfo.h"
#include "TsBase/Util/ResourceManager.h"
#include "controller/ParamMemory.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/panels/equalizer/tests/BandShapeTestSupport.h"

namespace {

using band_shape_test::CountingEnumParam;
using band_shape_test::ShapeParams;
using Controller::TavroEqualizerBandShapeGroupController;
using Remembered = std::array<uint32_t, 5>;

// The equalizer's grouping, written out independently of the controller.
const unsigned int kGroupOfShape[17] = {2, 1, 3, 4, 0, 4, 0, 4, 0, 1, 3, 1, 3, 1, 3, 2, 2};
// Indexed by group, in the order getShapesInGroup returns. The first entry of each list is also
// the variant its group starts with, which is why an untouched remembered list reads 6, 1, 0, 2, 5
// in the tests below.
const std::vector<std::vector<unsigned int>> kDisplayOrder = {
    {6, 4, 8}, {1, 9, 11, 13}, {0, 15, 16}, {2, 10, 12, 14}, {5, 3, 7}};

// The tests compare the returned pointers, not pixels, so a match means the loader handed out the
// same image object for the same path.
std::shared_ptr<UI::DIBits> picture(const std::string& file) {
  return UI::loadEmbeddedImage(String(("UI/png/Panel/Equalizer/band_shapes/" + file).c_str()));
}

// Holds the parameters as a member, so a controller local to a test body is destroyed before the
// parameters it points to.
class BandShapeGroupControllerTest : public ::testing::Test {
 protected:
  // The list of binding failures is static and shared by the whole process. Clearing it before and
  // after each test keeps one test's failures out of another's count.
  BandShapeGroupControllerTest() {
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    UI::Panel::clearBindingFailures();
  }
  ~BandShapeGroupControllerTest() override { UI::Panel::clearBindingFailures(); }

  // The controller receives pointers into params, so a test can change a parameter directly and
  // watch the controller follow.
  std::unique_ptr<TavroEqualizerBandShapeGroupController> make(unsigned int band = 0) {
    return std::make_unique<TavroEqualizerBandShapeGroupController>(&params.shape, &params.surgical, &params.eqMode,
                                                                    band);
  }

  ShapeParams params;
};

TEST_F(BandShapeGroupControllerTest, GroupsAndDisplayOrderFollowTheShapeTable) {
  auto c = make();
  for (unsigned int s = 0; s < 17; ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(kGroupOfShape[s], c->getGroupForShape(s));
  }
  for (unsigned int g = 0; g < 5; ++g) EXPECT_EQ(kDisplayOrder[g], c->getShapesInGroup(g)) << "group " << g;
  // Every shape sits in exactly one list, the one of its group.
  std::vector<int> seen(17, 0);
  // Counting into seen catches a shape that is listed twice or left out, which comparing groups
  // alone would miss.
  for (unsigned int g = 0; g < 5; ++g)
    for (unsigned int s : c->getShapesInGroup(g)) {
      ASSERT_LT(s, 17u);
      ++seen[s];
      EXPECT_EQ(g, c->getGroupForShape(s));
    }
  EXPECT_EQ(std::vector<int>(17, 1), seen);

  // Group 0 is also a valid answer, for example for shape 8, so an out-of-range shape can't be
  // told from its group number. Its null image is what sets it apart.
  for (unsigned int s : {17u, 100u, UINT_MAX}) {
    EXPECT_EQ(0u, c->getGroupForShape(s)) << s;
    EXPECT_EQ(nullptr, c->getShapeImage(s)) << s;
  }
  for (unsigned int g : {5u, 6u, UINT_MAX}) {
    EXPECT_TRUE(c->getShapesInGroup(g).empty()) << g;
    EXPECT_EQ(nullptr, c->getGroupImage(g)) << g;
  }
  EXPECT_EQ(String("Highpass"), c->getGroupParam()->getItemName(0));
  EXPECT_EQ(String("Lowpass"), c->getGroupParam()->getItemName(4));
  EXPECT_EQ(4u, c->getGroupParam()->getRange().max);
  // The default is 2 because the shape parameter starts at 0 and shape 0 belongs to group 2.
  EXPECT_EQ(2u, c->getGroupParam()->getDefault());
}

// The text picture depends on the variant and not on the group: shapes 3, 4, 13 and 14 lie in four
// different groups but share the resonant picture.
TEST_F(BandShapeGroupControllerTest, TextPicturesNameEachShapesVariant) {
  const char* const kText[17] = {"peak",     "analog",   "analog",    "resonant",  "resonant", "flat",
                                 "flat",     "brickwall", "brickwall", "vintage",   "vintage",  "baxandall",
                                 "baxandall", "resonant", "resonant",  "propq",     "bandshelf"};
  auto c = make();
  for (unsigned int s = 0; s < 17; ++s) {
    SCOPED_TRACE(s);
    const std::shared_ptr<UI::DIBits> expected = picture(std::string("default_txt_") + kText[s] + ".png");
    // Two null pointers compare equal, so a picture that failed to load has to stop the test here
    // before the comparison could pass on it.
    ASSERT_TRUE(expected && !expected->isEmpty());
    EXPECT_EQ(expected, c->getShapeImage(s));
  }
}

// The top byte is the alpha, 0x64 = 100, and the lower three are the colour. Bands run from 0 to
// 7; an index past them gives 0, which is fully transparent.
TEST_F(BandShapeGroupControllerTest, BandColourIsThePaletteColourAtAlpha100) {
  const uint32_t kColours[8] = {0x649069f5, 0x64c28cd1, 0x6484aee0, 0x644ee0f1,
                                0x64e4e6a4, 0x64e6a16e, 0x64ee7777, 0x64ffb4b4};
  for (unsigned int band = 0; band < 8; ++band) EXPECT_EQ(kColours[band], make(band)->getBandColor()) << band;
  EXPECT_EQ(0u, make(8)->getBandColor());
  EXPECT_EQ(0u, make(UINT_MAX)->getBandColor());
}

// Construction selects the shape's group in one gesture, remembers the shape
// for it and writes nothing to the shape.
TEST_F(BandShapeGroupControllerTest, ConstructionRemembersTheBandsShapeInItsGroup) {
  struct Row {
    unsigned int shape;
    unsigned int group;
    Remembered remembered;
    const char* picture;
  };
  const Row rows[] = {
      {16, 2, {6, 1, 16, 2, 5}, "bell_bandshelf.png"}, {0, 2, {6, 1, 0, 2, 5}, "bell_peak.png"},
      {11, 1, {6, 11, 0, 2, 5}, "lowshelf_baxandall.png"}, {8, 0, {8, 1, 0, 2, 5}, "highpass_brickwall.png"},
      {7, 4, {6, 1, 0, 2, 7}, "lowpass_brickwall.png"}, {14, 3, {6, 1, 0, 14, 5}, "highshelf_resonant.png"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.shape);
    params.shape.set(row.shape);
    // Setting the row's shape above counts as a set too, so the counters restart here and show
    // just what the constructor does.
    params.shape.resetCounts();
    auto c = make();
    EXPECT_EQ(row.group, c->getGroup());
    EXPECT_EQ(row.shape, c->getShape());
    // The starting list with one entry replaced: shape 11 lies in group 1, so 6, 1, 0, 2, 5
    // becomes 6, 11, 0, 2, 5.
    EXPECT_EQ(row.remembered, c->getLastShapeOfGroup());
    EXPECT_EQ(picture(row.picture), c->getGroupImage(row.group));
    EXPECT_EQ(0, params.shape.sets);
  }
}

// Each step acts on the controller, or from outside (a preset, the curve's
// menu) on the band's shape or the group parameter; the rows give the state
// after the last step and how often that step set the shape.
TEST_F(BandShapeGroupControllerTest, GroupAndShapeFollowEachOther) {
  enum Kind { SetShape, SetGroup, ShapeFromOutside, GroupFromOutside };
  struct Step {
    Kind kind;
    unsigned int value;
  };
  struct Row {
    const char* what;
    unsigned int start;
    std::vector<Step> steps;
    unsigned int shape;
    unsigned int group;
    Remembered remembered;
    int shapeSetsInLastStep;
  };
  // In the row where groups keep their own variants, shapes 13, 8 and 12 are stored for groups 1,
  // 0 and 3. Selecting group 1 then brings back 13, and selecting group 0 brings back 8, with a
  // single set in that last step.
  const Row rows[] = {
      {"Low Shelf after Baxandall Bass restores it", 0, {{SetShape, 11}, {SetShape, 0}, {SetGroup, 1}},
       11, 1, {6, 11, 0, 2, 5}, 1},
      {"the group already selected changes nothing", 15, {{SetGroup, 2}}, 15, 2, {6, 1, 15, 2, 5}, 0},
      {"a shape from outside selects its group", 0, {{ShapeFromOutside, 15}}, 15, 2, {6, 1, 15, 2, 5}, 1},
      {"a group from outside brings its default variant", 0, {{GroupFromOutside, 4}}, 5, 4, {6, 1, 0, 2, 5}, 1},
      {"each group keeps its own variant", 0,
       {{SetShape, 13}, {SetShape, 8}, {SetShape, 12}, {SetGroup, 1}, {SetGroup, 0}}, 8, 0, {8, 13, 0, 12, 5}, 1},
      {"a variant inside the current group stays in it", 1, {{SetShape, 9}}, 9, 1, {6, 9, 0, 2, 5}, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Fresh parameters for each row keep remembered state from carrying over. They are declared
    // before the controller so that they are destroyed after it.
    ShapeParams p;
    p.shape.set(row.start);
    TavroEqualizerBandShapeGroupController c(&p.shape, &p.surgical, &p.eqMode, 2);
    for (const Step& step : row.steps) {
      // Resetting inside the loop leaves the counts of the last step alone once the loop ends.
      p.shape.resetCounts();
      if (step.kind == SetShape) c.setShape(step.value);
      if (step.kind == SetGroup) c.setGroup(step.value);
      // The one set counted for this kind of step is the outside one itself, so the row also shows
      // that the controller doesn't write the shape back.
      if (step.kind == ShapeFromOutside) p.shape.setInOneGesture(step.value);
      if (step.kind == GroupFromOutside) c.getGroupParam()->set(step.value);
    }
    EXPECT_EQ(row.shape, c.getShape());
    EXPECT_EQ(row.shape, p.shape.get());
    EXPECT_EQ(row.group, c.getGroup());
    EXPECT_EQ(row.remembered, c.getLastShapeOfGroup());
    // The last step sets the shape at most once, and always as a whole gesture.
    EXPECT_EQ(row.shapeSetsInLastStep, p.shape.sets);
    // Equal numbers mean that no set fell outside a gesture and that no gesture stayed open. A
    // step that changes nothing passes with zeros.
    EXPECT_EQ(p.shape.sets, p.shape.setsInsideGrab);
    EXPECT_EQ(p.shape.begins, p.shape.ends);
  }
}

// A shape set inside a gesture already open (a drag on the curve) is only
// set; the group follows in a gesture of its own.
TEST_F(BandShapeGroupControllerTest, AnOpenGestureOnTheShapeIsNotOpenedAgain) {
  auto c = make();
  // The flag is raised directly and not through beginGrab, so begins stays at 0 unless the
  // controller opens a gesture itself.
  params.shape.grabbed = true;
  params.shape.resetCounts();
  c->setShape(3);
  params.shape.grabbed = false;
  EXPECT_EQ(3u, params.shape.get());
  EXPECT_EQ(0, params.shape.begins);
  EXPECT_EQ(4u, c->getGroup());
  EXPECT_FALSE(c->getGroupParam()->grabbed);
}

// A group's image follows its remembered shape: group 2 now holds 15, while group 1 was not
// touched and still shows its starting variant, 1.
TEST_F(BandShapeGroupControllerTest, SettingTheShapeToItsGroupsVariantShowsThatCurve) {
  auto c = make();
  c->setShape(15);
  EXPECT_EQ(picture("bell_propq.png"), c->getGroupImage(2));
  EXPECT_EQ(picture("lowshelf_analog.png"), c->getGroupImage(1));
}

// Rows: the surgical switch and EQ mode before, the one change, what is
// emitted and whether the remembered shapes go back to 6, 1, 0, 2, 5.
TEST_F(BandShapeGroupControllerTest, SurgicalModeResetsTheRememberedShapes) {
  enum Change { SurgicalOn, SurgicalOff, ModeDigital, ModeAnalog };
  struct Row {
    const char* what;
    bool surgical;
    unsigned int mode;
    Change change;
    // The value the signal carries, not whether it fires: it fires once in every row.
    bool emitted;
    bool reset;
  };
  const Row rows[] = {
      {"surgical on in Analog", false, 0, SurgicalOn, true, true},
      {"surgical on in Digital", false, 1, SurgicalOn, true, true},
      {"surgical off", true, 1, SurgicalOff, false, false},
      {"Digital with surgical on", true, 0, ModeDigital, true, true},
      {"Digital with surgical off", false, 0, ModeDigital, false, false},
      {"Analog with surgical on", true, 1, ModeAnalog, false, false},
  };
  // The four shapes set below land in groups 0, 1, 2 and 3. Group 4 is never visited and keeps its
  // starting 5.
  const Remembered chosen = {4, 9, 15, 12, 5};
  const Remembered initial = {6, 1, 0, 2, 5};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ShapeParams p;
    p.surgical.set(row.surgical);
    p.eqMode.set(row.mode);
    TavroEqualizerBandShapeGroupController c(&p.shape, &p.surgical, &p.eqMode, 0);
    for (unsigned int s : {4u, 9u, 15u, 12u}) c.setShape(s);
    ASSERT_EQ(chosen, c.getLastShapeOfGroup());
    std::vector<bool> emitted;
    c.surgicalStateChanged.connect([&emitted](bool on) { emitted.push_back(on); });
    p.shape.resetCounts();
    if (row.change == SurgicalOn) p.surgical.set(true);
    if (row.change == SurgicalOff) p.surgical.set(false);
    if (row.change == ModeDigital) p.eqMode.set(1);
    if (row.change == ModeAnalog) p.eqMode.set(0);
    // A one-element vector also fails if the signal fires twice or not at all.
    EXPECT_EQ(std::vector<bool>{row.emitted}, emitted);
    EXPECT_EQ(row.reset ? initial : chosen, c.getLastShapeOfGroup());
    EXPECT_EQ(c.getGroupImage(1), picture(row.reset ? "lowshelf_analog.png" : "lowshelf_vintage.png"));
    // A reset leaves the band where it is.
    EXPECT_EQ(12u, p.shape.get());
    EXPECT_EQ(3u, c.getGroup());
    EXPECT_EQ(0, p.shape.sets);
    // This follows the switch and not the emitted value: going to Analog with surgical on emits
    // false, yet the controller still reports surgical as enabled.
    EXPECT_EQ(p.surgical.get(), c.isSurgicalEnabled());
    // The next shape is remembered again.
    c.setShape(10);
    // After a reset the entry for group 3 is 2 although the band stays on 12, so the list and the
    // band may differ until the next shape is set.
    EXPECT_EQ(10u, c.getLastShapeOfGroup()[3]);
  }
}

// Without the mode or surgical switch the controller works in plain mode;
// without the shape it keeps one of its own and logs the missing one.
TEST_F(BandShapeGroupControllerTest, MissingParametersAreToleratedAndTheShapeIsLogged) {
  TavroEqualizerBandShapeGroupController plain(&params.shape, nullptr, nullptr, 1);
  EXPECT_FALSE(plain.isSurgicalEnabled());
  plain.setGroup(3);
  // Group 3 starts with variant 2, so selecting it moves the band from shape 0 to 2 even without
  // the two switches.
  EXPECT_EQ(2u, params.shape.get());
  EXPECT_EQ(0u, UI::Panel::bindingFailureCount());

  TavroEqualizerBandShapeGroupController standIn(nullptr, &params.surgical, &params.eqMode, 1);
  EXPECT_EQ(1u, UI::Panel::bindingFailureCount());
  ASSERT_NE(nullptr, standIn.getShapeParam());
  // The controller's own shape parameter carries the full list of names, up to the last index, 16.
  EXPECT_EQ(String("Bandshelf"), standIn.getShapeParam()->getItemName(16));
  standIn.setGroup(0);
  EXPECT_EQ(6u, standIn.getShape());
  UI::Panel::clearBindingFailures();
}

// The controller's connections end with it; the parameters live on.
TEST_F(BandShapeGroupControllerTest, DestroyedControllerLeavesTheParametersAlone) {
  auto c = make();
  bool announced = false;
  c->getDestroyedSignal().connect([&announced]() { announced = true; });
  c.reset();
  EXPECT_TRUE(announced);
  // A connection that survived the controller would call into a destroyed object during these
  // three sets.
  params.shape.set(5);
  params.surgical.set(true);
  params.eqMode.set(1);
  EXPECT_EQ(5u, params.shape.get());
}

}  // namespace
