/*
 * Checks which palette names colour the list box border and its rows, and how the frame is drawn.
 * The fixture sets the normal palette names before a list is built, and the factory passes other
 * colours to the constructor so that the two sources can be told apart. Later palette edits reach
 * a list through notifyPaletteChanged, after which the border and the existing rows are read back.
 * The last test draws into a recorder and looks for fills that cover the whole window.
 */
#include "ui/widgets/saffron/SaffronProperListBox.h"

#include <vector>

#include "ui/core/Palette.h"
#include "ui/widgets/saffron/tests/SaffronTestSupport.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::ListBoxItem;
using UI::Rect;
using UI::SaffronProperListBox;

using Colors = std::vector<checked_value<unsigned int>>;

// The order here must match set(), since the two vectors are compared element by element.
Colors colorsOf(const ListBoxItem* row) {
  return {row->getTextColor(), row->getSelectedTextColor(), row->getHighlightFillColor(), row->getSelectedFillColor(),
          row->getBackgroundFillColor()};
}
// The fifth entry stays unset: a row is expected to carry no background fill colour of its own,
// and an unset value is different from a colour of 0.
Colors set(unsigned a, unsigned b, unsigned c, unsigned d) {
  return {checked_value<unsigned int>(a), checked_value<unsigned int>(b), checked_value<unsigned int>(c),
          checked_value<unsigned int>(d), checked_value<unsigned int>()};
}

class SaffronListBoxes : public widget_test::WidgetFixture {
 protected:
  SaffronListBoxes() {
    useTestFonts();
    canvas->setPaletteColor("ListBoxBorderColor", 0xFF000011u);
    canvas->setPaletteColor("ListBoxItemTextColor", 0xFF000022u);
    canvas->setPaletteColor("ListBoxItemSelectedTextColor", 0xFF000033u);
    canvas->setPaletteColor("ListBoxItemHighlightedFillColor", 0xFF000044u);
    canvas->setPaletteColor("ListBoxItemSelectedFillColor", 0xFF000055u);
  }
  // The four constructor colours, 0xFFAAAAAA to 0xFFDDDDDD, occur nowhere in the palette, so one
  // that survives into the list or a row fails the comparison.
  SaffronProperListBox* make(SaffronProperListBox::Style style = SaffronProperListBox::Normal, bool border = true) {
    auto* list = new SaffronProperListBox(frame, root, "List", border, 0xFFAAAAAAu, 0xFFBBBBBBu, 0xFFCCCCCCu,
                                          0xFFDDDDDDu, style);
    list->setBounds(10, 10, 120, 80);
    return list;
  }
};

TEST_F(SaffronListBoxes, ThePaletteReplacesTheGivenColoursInTheListAndItsRows) {
  SaffronProperListBox* list = make();
  EXPECT_EQ(list->getColor(), 0xFF000011u) << "the border colour lives in \"Color\"";
  EXPECT_EQ(list->getFontForNewItems(), 0u);
  list->addItem("One");
  list->addItem("Two");
  EXPECT_EQ(colorsOf(list->getItem(1)), set(0xFF000022u, 0xFF000033u, 0xFF000044u, 0xFF000055u));
  EXPECT_EQ(list->getItem(0)->getFont(), 0u);
  // A run-time palette change recolours the border and every existing row.
  canvas->setPaletteColor("ListBoxBorderColor", 0xFF111111u);
  canvas->setPaletteColor("ListBoxItemSelectedFillColor", 0xFF555555u);
  list->notifyPaletteChanged(true);
  EXPECT_EQ(list->getColor(), 0xFF111111u);
  EXPECT_EQ(colorsOf(list->getItem(0)), set(0xFF000022u, 0xFF000033u, 0xFF000044u, 0xFF555555u));
}

TEST_F(SaffronListBoxes, TheAlternateSetFallsBackToTheRowDefaultsForMissingNames) {
  canvas->setPaletteColor("ListBoxAlternateBorderColor", 0xFFA4A4A4u);
  // Only the alternate border name is defined, while the normal row names are still set by the
  // fixture. Unset row colours therefore show that the alternate style does not borrow from the
  // normal names.
  SaffronProperListBox* list = make(SaffronProperListBox::Alternate);
  list->addItem("Row");
  EXPECT_EQ(list->getColor(), 0xFFA4A4A4u);
  for (const checked_value<unsigned int>& c : colorsOf(list->getItem(0))) EXPECT_FALSE(c.valid());
  // Without a border name the border is black.
  auto* bare = new SaffronProperListBox(frame, root, "Bare", true, checked_value<unsigned int>(),
                                        checked_value<unsigned int>(), checked_value<unsigned int>(),
                                        checked_value<unsigned int>(), static_cast<SaffronProperListBox::Style>(2));
  EXPECT_EQ(bare->getStyle(), 2) << "any style but 0 reads the alternate names";
  EXPECT_EQ(bare->getColor(), 0xFFA4A4A4u);
  // With an empty palette the refresh must drop the border to 0 instead of keeping the earlier
  // 0xFFA4A4A4.
  canvas->setPalette(new UI::Palette());
  bare->notifyPaletteChanged(false);
  EXPECT_EQ(bare->getColor(), 0u);
}

TEST_F(SaffronListBoxes, NoBackgroundAndAnOptionalFrameAtTheWindowsOpacity) {
  struct Case {
    bool border;
    unsigned char alpha;
  } cases[] = {{true, 255}, {true, 100}, {false, 255}};
  for (const Case& c : cases) {
    SaffronProperListBox* list = make(SaffronProperListBox::Normal, c.border);
    // Changed after construction, so the list needs the notification below to pick it up. The
    // alpha byte 0x40 is 64, which differs from both opacities in the table, so using it in place
    // of the window's opacity would show.
    canvas->setPaletteColor("ListBoxBorderColor", 0x40000011u);
    list->notifyPaletteChanged(false);
    list->addItem("Row");
    list->setGroupAlpha(c.alpha);
    saffron_test::AlignedTextRecorder dc;
    list->draw(dc);
    const Rect whole = list->getLocalRect();
    int frames = 0;
    for (const auto& f : dc.fills) {
      EXPECT_FALSE(f.rect == whole && f.style == 1) << "no background fill";
      // Rows may record fills of their own, so only a style 0 rectangle covering the whole window
      // counts as the frame.
      if (f.rect == whole && f.style == 0) {
        ++frames;
        EXPECT_EQ(f.color, 0x40000011u);
        EXPECT_EQ(f.alpha, c.alpha) << "the window's opacity, not the colour's alpha byte";
      }
    }
    EXPECT_EQ(frames, c.border ? 1 : 0);
    // Each pass builds a new list because the border flag is a constructor argument; the old one
    // is removed from root first.
    delete list;
  }
}

}  // namespace
