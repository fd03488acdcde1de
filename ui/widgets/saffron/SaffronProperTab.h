#pragma once

#include <memory>

#include "TsBase/Util/CheckedValue.h"
#include "ui/widgets/Tab.h"

namespace UI {

class DIBits;

// The styled tab header in three styles: 0 a standard tab with a rounded
// left edge from images and a 45-degree right end drawn in code, 1 one plain
// image, 2 a large tab of a left and a right image with a filled middle.
// Flipped tabs (below their pages) are drawn upside down. The images are
// private copies, tinted from the palette; the tab shows its active look
// while it is selected and enabled. Accessibility clients see it as a radio
// button whose value is the active flag.
class SaffronProperTab : public Tab {
 public:
  enum Style { Standard = 0, Plain = 1, Large = 2 };

  // A style of 3 or more, or below 0, is the standard one.
  SaffronProperTab(Frame* frame, Window* parent, String name, const String& caption, int style, int captionX,
                   bool flipped, const checked_value<unsigned int>& font);
  ~SaffronProperTab() override;

  int getStyle() const { return m_nStyle; }
  bool isFlipped() const { return m_bFlipped; }
  bool showsActiveLook() const { return isSelected() && isEnabled(); }

  // The images by their place in the table: edge active, edge inactive, fill
  // active, fill inactive, large left active, large left inactive, large
  // right active, large right inactive; null where the style has none.
  const std::shared_ptr<DIBits>& getImage(int index) const { return m_images[index]; }
  unsigned int getLineColor(bool active) const { return active ? m_uLineActive : m_uLineInactive; }
  unsigned int getFillColor(bool active) const { return active ? m_uFillActive : m_uFillInactive; }

  void draw(DrawContext& dc) override;
  void onPaletteChanged() override;
  void click() override;
  void updateCaptionColor() override;

 private:
  enum Image {
    EdgeActive = 0,
    EdgeInactive,
    FillActive,
    FillInactive,
    LargeLeftActive,
    LargeLeftInactive,
    LargeRightActive,
    LargeRightInactive,
    ImageCount
  };
  void drawStandard(DrawContext& dc, bool active);
  void drawLarge(DrawContext& dc, bool active);

  int m_nStyle = Standard;
  bool m_bFlipped = false;
  std::shared_ptr<DIBits> m_images[ImageCount];
  unsigned int m_uLineActive = 0;
  unsigned int m_uLineInactive = 0;
  unsigned int m_uFillActive = 0;
  unsigned int m_uFillInactive = 0;
};

}  // namespace UI
