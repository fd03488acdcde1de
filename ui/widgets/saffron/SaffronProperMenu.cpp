/*
 * Feeds a framed menu its palette colours and its submenu arrows. The two loaded arrow images are
 * kept as untinted masks, and each palette change makes new tinted copies from them, so tints
 * never build up on one another.
 */
#include "ui/widgets/saffron/SaffronProperMenu.h"

#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"

namespace UI {

namespace {

std::shared_ptr<DIBits> loadArrow(const char* path) {
  std::shared_ptr<DIBits> image = loadEmbeddedImage(path);
  // An empty bitmap counts as missing, so the later code needs to test for null only.
  return image && !image->isEmpty() ? image : nullptr;
}

std::shared_ptr<DIBits> tintedCopy(const std::shared_ptr<DIBits>& source, unsigned color) {
  // A missing mask gives a null arrow instead of a call through null.
  return source ? source->tinted(color, false) : nullptr;
}

}  // namespace

SaffronProperMenu::SaffronProperMenu(Frame* frame, Window* parent, const String& name)
    : Menu(frame, parent, name, MenuStyle::Framed) {
  addStyleClass("SaffronProperMenu");
  m_selectedSource = loadArrow("UI/png/SaffronProperMenu_RightArrowSelected.png");
  m_unselectedSource = loadArrow("UI/png/SaffronProperMenu_RightArrowUnselected.png");
  setArrows(m_selectedSource, m_unselectedSource);
  onPaletteChanged();
}

SaffronProperMenu::~SaffronProperMenu() = default;

void SaffronProperMenu::onPaletteChanged() {
  const auto color = [this](const char* name) { return getPaletteColor(name).value_or(0u); };
  const unsigned selectedText = color("MenuTextSelectedColor"), unselectedText = color("MenuTextUnselectedColor");
  setMenuColors(color("MenuFrameColor"), color("MenuSelectedColor"), color("MenuUnselectedColor"), selectedText,
                unselectedText);
  // Uses the same text colours as the items, so each arrow matches the text of its state.
  setArrows(tintedCopy(m_selectedSource, selectedText), tintedCopy(m_unselectedSource, unselectedText));
  setProperty<unsigned int>("Color", color("TouchscreenPrimaryColor"));
}

}  // namespace UI
