/*
 * Keeps a list box in step with the palette: onPaletteChanged picks one of two name sets by
 * m_style and hands the colours to the base, and draw adds the optional frame on top.
 */
#include "ui/widgets/saffron/SaffronProperListBox.h"

#include "ui/graphics/DrawContext.h"

namespace UI {

SaffronProperListBox::SaffronProperListBox(Frame* frame, Window* parent, const String& name, bool drawBorder,
                                           const checked_value<unsigned int>& itemText,
                                           const checked_value<unsigned int>& selectedText,
                                           const checked_value<unsigned int>& highlightedFill,
                                           const checked_value<unsigned int>& selectedFill, Style style)
    : ListBox(frame, parent, name, itemText, selectedText, highlightedFill, checked_value<unsigned int>(), nullptr,
              nullptr, checked_value<unsigned int>(), selectedFill),
      m_style(style),
      m_bDrawBorder(drawBorder) {
  addStyleClass("SaffronProperListBox");
  setFontForNewItems(0);
  // Runs after m_style is set, since the style decides which names are read. The item colours
  // given to the base constructor are thereby followed at once by the palette's. The qualified
  // call names the version that runs, as a virtual call in a constructor would not reach a derived
  // class either.
  SaffronProperListBox::onPaletteChanged();
}

SaffronProperListBox::~SaffronProperListBox() = default;

void SaffronProperListBox::onPaletteChanged() {
  const bool normal = m_style == Normal;
  // A missing border colour becomes 0, while the item colours below are passed on as checked
  // values, so a missing one reaches setItemColors as not valid.
  setProperty<unsigned int>("Color",
                            getPaletteColor(normal ? "ListBoxBorderColor" : "ListBoxAlternateBorderColor").value_or(0u));
  setItemColors(getPaletteColor(normal ? "ListBoxItemTextColor" : "ListBoxAlternateItemTextColor"),
                getPaletteColor(normal ? "ListBoxItemSelectedTextColor" : "ListBoxAlternateItemSelectedTextColor"),
                getPaletteColor(normal ? "ListBoxItemHighlightedFillColor" : "ListBoxAlternateItemHighlightedFillColor"),
                getPaletteColor(normal ? "ListBoxItemSelectedFillColor" : "ListBoxAlternateItemSelectedFillColor"),
                checked_value<unsigned int>(), checked_value<unsigned int>());
}

void SaffronProperListBox::draw(DrawContext& dc) {
  Window::draw(dc);
  // Drawn after Window::draw so that the frame lies over what that paints.
  if (m_bDrawBorder) dc.fillRect(getLocalRect(), 0, getColor(), getEffectiveAlpha());
}

}  // namespace UI
