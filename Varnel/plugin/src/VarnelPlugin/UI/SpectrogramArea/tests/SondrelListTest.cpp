// The tapped-source list over a spectrogram without shared metering data:
// what each row shows, what picking an item, toggling focus and editing a
// colour do to the spectrogram, and the list's life in the panel.

#include <string>
#include <vector>

#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrogram/SpectrogramColors.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/SpectrogramArea/SondrelList.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/SpectrogramArea/SpectrogramPanel.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/SpectrogramArea/tests/AreaTestSupport.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/VarnelPalette.h"
#include "controller/ParamMemory.h"
#include "ui/cocoa/headless/HeadlessPlatform.h"
#include "ui/core/Dialog.h"
#include "ui/core/Frame.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/simple/SimplePushButton.h"
#include "ui/widgets/saffron/SaffronColorPicker.h"
#include "ui/widgets/saffron/SaffronProperCheckBox.h"
#include "ui/widgets/saffron/SaffronProperComboBox.h"
#include "ui/widgets/saffron/SaffronProperPushButton.h"

namespace {

using namespace area_test;

std::string str(const String& s) { return s.StdString(); }

class SondrelLists : public AreaFixture {
 protected:
  void SetUp() override {
    AreaFixture::SetUp();
    if (IsSkipped()) return;
    area = makeArea();
    spectrogram = area->getSpectrogram();
    ASSERT_NE(spectrogram, nullptr);
  }
  void TearDown() override {
    platform().setModifiers(0);
    list.reset();
    area.reset();
  }
  UI::SondrelList& makeList() {
    list.reset(new UI::SondrelList(frame, root, String("Sondrel List"), &global(), &state(), spectrogram));
    return *list;
  }
  std::string item(unsigned plane) {
    Controller::EnumParamMemory* items = list->getItems(plane);
    return str(items->getItemName(items->get()));
  }
  Controller::EnumParam& sourceType(unsigned plane) {
    return enumParam(("Plane " + std::to_string(plane) + " Source Type").c_str());
  }
  Controller::BoolParam& focus(unsigned plane) {
    return boolParam(("Plane " + std::to_string(plane) + " Is Focus").c_str());
  }

  std::unique_ptr<UI::SpectrogramArea> area;
  UI::ScrollingSpectrogram* spectrogram = nullptr;
  std::unique_ptr<UI::SondrelList> list;
};

// The source boxes write in the canvas's font 14, not its default one.
TEST_F(SondrelLists, SourceBoxesWriteInTheCanvasFont14) {
  useTestFonts();
  canvas->createFont(14, widget_test::testFont("DejaVuSans.ttf", 9.0f));
  UI::Font* font14 = canvas->getFont(14u, true);
  ASSERT_NE(font14, nullptr);
  ASSERT_NE(font14, canvas->getFont());
  UI::SondrelList& l = makeList();
  for (unsigned plane = 0; plane < 8; ++plane) EXPECT_EQ(l.getEntry(plane)->getSourceBox()->getTextFont(), font14);
}

TEST_F(SondrelLists, RowsShowEachPlanesSourceAndEnableItsBoxes) {
  // Plane 0 starts on the own output; plane 2 is a tapped source nobody lists.
  sourceType(2).set(1);
  UI::SondrelList& l = makeList();
  struct Case {
    unsigned plane;
    const char* shown;
    unsigned count;
    bool enabled;
  } cases[] = {{0, "Output", 2, true}, {1, "", 2, false}, {2, "[Missing]", 3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plane);
    EXPECT_EQ(item(c.plane), c.shown);
    EXPECT_EQ(l.getItems(c.plane)->getRange().max + 1, c.count);
    EXPECT_EQ(l.getEntry(c.plane)->getSourceBox()->getParam(), l.getItems(c.plane)) << "the box shows the new items";
    EXPECT_EQ(l.getEntry(c.plane)->getVisibleBox()->isEnabled(), c.enabled);
    EXPECT_EQ(l.getEntry(c.plane)->getFocusBox()->isEnabled(), c.enabled);
    EXPECT_EQ(l.getEntry(c.plane)->getColor(), spectrogram->getPlaneColor(c.plane));
  }
}

TEST_F(SondrelLists, PickingAnItemSetsThePlanesSource) {
  sourceType(2).set(1);
  UI::SondrelList& l = makeList();
  // User picks through the box's signal, as a click on a popup row gives.
  l.getEntry(1)->getSourceBox()->userSelectedIndex(1u);
  EXPECT_EQ(spectrogram->getPlaneSourceType(1), 2u);
  EXPECT_EQ(spectrogram->getPlaneSourceType(0), 0u) << "one plane per source";
  EXPECT_EQ(item(1), "Output");
  EXPECT_TRUE(l.getEntry(1)->getFocusBox()->isEnabled());
  EXPECT_FALSE(l.getEntry(0)->getFocusBox()->isEnabled());

  l.getEntry(1)->getSourceBox()->userSelectedIndex(0u);
  EXPECT_EQ(spectrogram->getPlaneSourceType(1), 0u);
  EXPECT_EQ(item(1), "");

  // "[Missing]" again: nothing changes, no new items.
  Controller::EnumParamMemory* before = l.getItems(2);
  l.onSourceChosen(2, 2);
  EXPECT_EQ(spectrogram->getPlaneSourceType(2), 1u);
  EXPECT_EQ(l.getItems(2), before);
}

TEST_F(SondrelLists, FocusKeepsTheOthersWhileShiftOrControlIsHeld) {
  // 0x08 Control, 0x10 Shift, 0x20 Command (the Ctrl key here), 0x40 Option.
  struct Case {
    unsigned modifiers;
    bool keeps;
  } cases[] = {{0, false}, {0x10, true}, {0x08, true}, {0x20, true}, {0x40, false}};
  UI::SondrelList& l = makeList();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modifiers);
    focus(0).set(true);
    focus(1).set(true);  // the user's toggle, already in the box's parameter
    platform().setModifiers(c.modifiers);
    l.getEntry(1)->focusToggled();
    EXPECT_EQ(focus(0).get(), c.keeps);
    EXPECT_TRUE(focus(1).get());
  }
}

TEST_F(SondrelLists, AColourEditFollowsThePickerAndCancelRestoresTheSavedColour) {
  UI::SondrelList& l = makeList();
  const unsigned initial = spectrogram->getPlaneColor(3);
  EXPECT_EQ(initial, UI::SpectrogramColors::defaultPlaneColor(3));

  l.getEntry(3)->colorClicked();
  EXPECT_TRUE(l.isEditingColor());
  EXPECT_EQ(l.getEditedPlane(), 3u);
  l.onPickerColorChanged(0xFF102030);
  EXPECT_EQ(spectrogram->getPlaneColor(3), 0xFF102030u) << "the plane follows live";
  EXPECT_EQ(l.getEntry(3)->getColor(), 0xFF102030u);
  l.cancelColor();
  EXPECT_FALSE(l.isEditingColor());
  EXPECT_EQ(spectrogram->getPlaneColor(3), initial);
  EXPECT_EQ(l.getEntry(3)->getColor(), initial);

  l.getEntry(3)->colorClicked();
  l.onPickerColorChanged(0xFF405060);
  l.acceptColor();
  EXPECT_EQ(spectrogram->getPlaneColor(3), 0xFF405060u);
  l.onPickerColorChanged(0xFF000000);
  EXPECT_EQ(spectrogram->getPlaneColor(3), 0xFF405060u) << "no edit open: the picker changes nothing";

  // Accept without touching the picker keeps what the plane had.
  l.getEntry(3)->colorClicked();
  l.acceptColor();
  EXPECT_EQ(spectrogram->getPlaneColor(3), 0xFF405060u);

  l.getEntry(3)->colorAltClicked();
  EXPECT_EQ(spectrogram->getPlaneColor(3), UI::SpectrogramColors::defaultPlaneColor(3));
  EXPECT_EQ(l.getEntry(3)->getColor(), UI::SpectrogramColors::defaultPlaneColor(3));
}

TEST_F(SondrelLists, ThePickersOwnButtonsEndTheEdit) {
  UI::SondrelList& l = makeList();
  UI::SaffronColorPicker* picker = l.getPicker();
  ASSERT_NE(picker, nullptr);
  EXPECT_FALSE(picker->isVisible());
  const unsigned initial = spectrogram->getPlaneColor(5);

  l.getEntry(5)->colorClicked();
  EXPECT_TRUE(picker->isVisible());
  EXPECT_EQ(picker->getColor(), initial);
  EXPECT_EQ(spectrogram->getPlaneColor(5), initial) << "opening stores nothing";
  EXPECT_FALSE(global().GetPlaneColour(5).custom) << "a colour set from code is no user change";
  // The compact picker: hue and saturation at half lightness.
  EXPECT_EQ(picker->getMode(), UI::SaffronColorPicker::LightnessMode);
  EXPECT_FALSE(picker->getGradient1D()->isVisible());
  picker->setColor(0x80123456);
  EXPECT_EQ(spectrogram->getPlaneColor(5), initial) << "a colour set from code is no user change";
  picker->pickField(0.25, 0.5);  // as a click in the picker's field gives: hue 90, saturation one half
  EXPECT_EQ(spectrogram->getPlaneColor(5), UI::hslToRgb(90.0, 0.5, picker->getHsl()[2]));
  EXPECT_EQ(spectrogram->getPlaneColor(5) >> 24, 0xFFu) << "always opaque";
  picker->onReject();
  EXPECT_FALSE(l.isEditingColor());
  EXPECT_FALSE(picker->isVisible());
  EXPECT_EQ(spectrogram->getPlaneColor(5), initial);

  l.getEntry(5)->colorClicked();
  picker->pickField(0.5, 1.0);
  const unsigned picked = picker->getColor();
  picker->onAccept();
  EXPECT_FALSE(l.isEditingColor());
  EXPECT_FALSE(picker->isVisible());
  EXPECT_EQ(spectrogram->getPlaneColor(5), picked);
  EXPECT_EQ(picked, UI::hslToRgb(180.0, 1.0, picker->getHsl()[2]));
}

// The edit is modal: while it is open the frame's clicks reach only the
// picker, so another row's colour button cannot end it or start another.
TEST_F(SondrelLists, WhileAColourEditIsOpenOnlyThePickerTakesClicks) {
  // The picker's shell in the middle, the rows above it.
  host->setContentSize(UI::Size(1000, 600));
  root->setBounds(0, 0, 1000, 600);
  frame->setRootWindow(root);
  UI::SondrelList& l = makeList();
  l.setBounds(0, 0, l.getWidth(), l.getHeight());
  const auto click = [this](UI::Window* w) {
    const UI::Point p = w->getAbsolutePosition() + UI::Point(w->getWidth() / 2, w->getHeight() / 2);
    frame->handleMouseEvent(UI::MouseLeftDown, p, UI::EventFlagButton, 0);
    frame->handleMouseEvent(UI::MouseLeftUp, p, UI::EventFlagButton, 0);
  };
  click(l.getEntry(0)->getColorButton());
  ASSERT_TRUE(l.isEditingColor());
  EXPECT_EQ(l.getEditedPlane(), 0u);
  UI::Window* shell = l.getPickerShell();
  ASSERT_NE(shell, nullptr);
  EXPECT_TRUE(shell->isVisible());
  EXPECT_TRUE(UI::Rect::intersect(shell->getFrameRect(), l.getEntry(4)->getColorButton()->getFrameRect()).isEmpty());

  click(l.getEntry(4)->getColorButton());
  EXPECT_TRUE(l.isEditingColor());
  EXPECT_EQ(l.getEditedPlane(), 0u) << "the other row's button took the click";

  l.onPickerColorChanged(0xFF0000FFu);
  click(l.getPicker()->getRejectButton());
  EXPECT_FALSE(l.isEditingColor());
  EXPECT_FALSE(shell->isVisible());
  EXPECT_EQ(spectrogram->getPlaneColor(0), UI::SpectrogramColors::defaultPlaneColor(0));

  // Closed, the rows take clicks again; Escape cancels like the Cancel button.
  click(l.getEntry(4)->getColorButton());
  EXPECT_EQ(l.getEditedPlane(), 4u);
  l.onPickerColorChanged(0xFF00FF00u);
  ASSERT_NE(frame->getModalDialog(), nullptr);
  frame->getModalDialog()->onModalKeyDown(27, 0, false);  // Escape
  EXPECT_FALSE(l.isEditingColor());
  EXPECT_EQ(spectrogram->getPlaneColor(4), UI::SpectrogramColors::defaultPlaneColor(4));
  frame->setRootWindow(nullptr);
}

// The picker's shell lies over the frame's root window; a root destroyed
// before the list takes neither the shell nor the picker with it.
TEST_F(SondrelLists, ARootWindowGoneFirstLeavesTheListItsPicker) {
  UI::Window* other = new UI::Window(frame, nullptr, "Other Root");
  other->setBounds(0, 0, 600, 400);
  frame->setRootWindow(other);
  UI::SondrelList& l = makeList();
  ASSERT_EQ(l.getPickerShell()->getParent(), other);
  l.getEntry(2)->colorClicked();
  ASSERT_TRUE(l.isEditingColor());
  delete other;
  EXPECT_EQ(l.getPickerShell()->getParent(), nullptr);
  l.cancelColor();
  EXPECT_FALSE(l.isEditingColor());
  list.reset();  // under the address sanitizer: no second delete, no use of the root
}

TEST_F(SondrelLists, TwoColumnsOfFourRowsLieInsideTheListUnderTheirHeaders) {
  UI::SondrelList& l = makeList();
  const UI::Rect all = l.getLocalRect();
  for (unsigned plane = 0; plane < UI::SondrelList::kPlanes; ++plane) {
    SCOPED_TRACE(plane);
    UI::SondrelEntry* e = l.getEntry(plane);
    EXPECT_EQ(str(e->getName()), "Sondrel Entry " + std::to_string(plane));
    EXPECT_EQ(e->getWidth(), UI::SondrelList::kEntryWidth);
    EXPECT_EQ(e->getHeight(), UI::SondrelEntry::kHeight);
    const UI::Rect r = e->getRect();
    EXPECT_GE(r.left, all.left);
    EXPECT_LE(r.right, all.right);
    EXPECT_LE(r.bottom, all.bottom);
    EXPECT_EQ(r.left == 0, plane < 4) << "planes 0-3 in the left column";
    for (UI::Window* child : {static_cast<UI::Window*>(e->getSourceBox()), static_cast<UI::Window*>(e->getVisibleBox()),
                              static_cast<UI::Window*>(e->getFocusBox()), static_cast<UI::Window*>(e->getColorButton())})
      EXPECT_LE(child->getRect().right, e->getWidth()) << str(child->getName());
  }
  ASSERT_EQ(l.getHeaders().size(), 8u);
  const char* names[] = {"Sondrel 0", "Show 0", "Focus 0", "Color 0", "Sondrel 1", "Show 1", "Focus 1", "Color 1"};
  for (unsigned i = 0; i < 8; ++i) {
    EXPECT_EQ(str(l.getHeaders()[i]->getName()), names[i]);
    EXPECT_LT(l.getHeaders()[i]->getRect().top, l.getEntry(0)->getRect().top);
    EXPECT_EQ(l.getHeaders()[i]->getRect().left >= l.getEntry(4)->getRect().left, i >= 4);
  }
  EXPECT_EQ(str(l.getHeaders()[5]->getText()), "Show");
}

TEST_F(SondrelLists, RowsFollowTheSpectrogramsSignals) {
  UI::SondrelList& l = makeList();
  sourceType(4).set(1);
  EXPECT_EQ(item(4), "") << "not yet refreshed";
  spectrogram->planesChanged();
  EXPECT_EQ(item(4), "[Missing]");
  EXPECT_TRUE(l.getEntry(4)->getVisibleBox()->isEnabled());

  // A state that brings plane colours of its own: the colour buttons show them.
  std::vector<uint8_t> saved(global().GetExtraBytesSize());
  global().SetPlaneColour(6, 0xFF123456u, true);
  global().GetExtraBytes(saved.data());
  global().SetPlaneColour(6, 0, false);
  l.refresh();
  ASSERT_EQ(l.getEntry(6)->getColor(), UI::SpectrogramColors::defaultPlaneColor(6));
  global().SetExtraBytes(saved.data(), unsigned(saved.size()));
  EXPECT_EQ(l.getEntry(6)->getColor(), 0xFF123456u);
}

}  // namespace

// The background takes the palette's frame colour and gives the list its size;
// the rows and headers stand where the layouts put them.
TEST_F(SondrelLists, TheTintedBackgroundSizesTheListAndLiesUnderTheRows) {
  canvas->setPalette(new UI::VarnelPalette());
  widget_test::createTestFonts(*canvas);
  const checked_value<unsigned> tint = canvas->getPaletteColor(String("FrameBackgroundColor"));
  ASSERT_TRUE(tint.valid());
  UI::SondrelList& l = makeList();
  const UI::DIBits* bg = l.getBackground();
  ASSERT_NE(bg, nullptr);
  EXPECT_EQ(l.getWidth(), bg->getWidth());
  EXPECT_EQ(l.getHeight(), bg->getHeight());
  unsigned opaque = 0, clear = 0;
  for (int y = 0; y < bg->getHeight(); ++y)
    for (int x = 0; x < bg->getWidth(); ++x) {
      const uint32_t p = bg->getPixel(x, y);
      if (p >> 24) {
        EXPECT_EQ(p & 0xFFFFFFu, tint.get() & 0xFFFFFFu) << x << "," << y;
      }
      (p >> 24 ? opaque : clear) += 1;
    }
  EXPECT_GT(opaque, 0u);
  EXPECT_GT(clear, 0u) << "the gap between the columns is clear";
  // The shared picture others load stays untinted.
  const std::shared_ptr<UI::DIBits> shared = UI::loadEmbeddedImage(String("UI/png/Sondrel-List-Background.png"));
  ASSERT_TRUE(shared && !shared->isEmpty());
  EXPECT_EQ(shared->getPixel(20, 5), 0xFFFFFFFFu);

  widget_test::RecordingDrawContext dc;
  l.draw(dc);
  ASSERT_FALSE(dc.blits.empty());
  EXPECT_EQ(dc.blits[0].alpha, tint.get() >> 24);

  // Where the layouts place the second column's first row and its children.
  const struct {
    UI::Window* window;
    UI::Rect rect;
  } placed[] = {
      {l.getEntry(5), UI::Rect(350, 689, 41, 65)},
      {l.getEntry(5)->getSourceBox(), UI::Rect(4, 183, 2, 22)},
      {l.getEntry(5)->getVisibleBox(), UI::Rect(200, 215, 5, 20)},
      {l.getEntry(5)->getFocusBox(), UI::Rect(240, 255, 5, 20)},
      {l.getEntry(5)->getColorButton(), UI::Rect(272, 331, 6, 18)},
  };
  for (const auto& p : placed) {
    SCOPED_TRACE(str(p.window->getName()));
    const UI::Rect r = p.window->getRect();
    EXPECT_EQ(r.left, p.rect.left);
    EXPECT_EQ(r.right, p.rect.right);
    EXPECT_EQ(r.top, p.rect.top);
    EXPECT_EQ(r.bottom, p.rect.bottom);
  }
  // A label keeps the size of its text.
  EXPECT_EQ(l.getHeaders()[7]->getRect().left, 638);
  EXPECT_EQ(l.getHeaders()[7]->getRect().top, 1);
  sourceType(1).set(2);
  l.refresh();
  EXPECT_TRUE(golden::matchesGolden(std::string(TAVRO_TEST_DATA_DIR) + "/golden/sondrel-list.png",
                                    TAVRO_GOLDEN_OUTPUT_DIR, widget_test::renderAlone(&l), 2));
}
