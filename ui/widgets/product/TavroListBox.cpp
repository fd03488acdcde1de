/*
 * Ties four item colours of the styled list to style properties. A table pairs each property name
 * with a role, and the constructor goes through it to declare the property and connect a listener
 * that replaces just that colour. The base takes its item colours as one set, so each change reads
 * the present set, alters one member and writes all of it back.
 */
#include "ui/widgets/product/TavroListBox.h"

#include "TsBase/Util/PropertyTypes.h"

namespace UI {

namespace {

enum Role { SelectedText, Text, SelectedFill, HighlightFill };

const struct {
  const char* name;
  Role role;
} kProperties[] = {{"Selected Text Color", SelectedText},
                   {"Text Color", Text},
                   {"Selected Fill Color", SelectedFill},
                   {"Highlight Fill Color", HighlightFill}};

}  // namespace

TavroListBox::TavroListBox(Frame* frame, Window* parent, const String& name, bool drawBorder,
                           const checked_value<unsigned int>& itemText, const checked_value<unsigned int>& selectedText,
                           const checked_value<unsigned int>& highlightedFill,
                           const checked_value<unsigned int>& selectedFill, Style style)
    : SaffronProperListBox(frame, parent, name, drawBorder, itemText, selectedText, highlightedFill, selectedFill,
                           style) {
  addStyleClass("TavroListBox");
  // HighlightFill leaves the switch and is answered by the last return, so each role yields a
  // colour.
  const auto current = [this](Role role) -> const checked_value<unsigned int>& {
    switch (role) {
      case SelectedText: return getItemSelectedTextColor();
      case Text: return getItemTextColor();
      case SelectedFill: return getItemSelectedFillColor();
      case HighlightFill: break;
    }
    return getItemHighlightFillColor();
  };
  for (const auto& p : kProperties) {
    // Each listener captures its own copy of the role and the name pointer. The name is a string
    // literal, so the pointer stays good for as long as the listener lives.
    const Role role = p.role;
    const char* name = p.name;
    // The default is the colour given to the constructor, or the window's own colour when that one
    // was left unset.
    addStyledProperty<unsigned int>(name, Util::PropertyTypeName::Color(), current(role).value_or(getColor()));
    getPropertyChangedSignal(name).connect(this, [this, role, name]() {
      const checked_value<unsigned int> value = getProperty<unsigned int>(name);
      checked_value<unsigned int> text = getItemTextColor(), selectedText = getItemSelectedTextColor(),
                                  highlightFill = getItemHighlightFillColor(), selectedFill = getItemSelectedFillColor();
      // For "Text Color" the target is the text copy, and the other three go back as they were
      // read. The chain must treat each role as the lookup above does, or a property would change
      // a colour other than its own.
      checked_value<unsigned int>& target = role == SelectedText   ? selectedText
                                            : role == Text         ? text
                                            : role == SelectedFill ? selectedFill
                                                                   : highlightFill;
      // An unset property is passed on as unset, not replaced by a default.
      target = value;
      setItemColors(text, selectedText, highlightFill, selectedFill, getItemBackgroundFillColor(),
                    getItemHighlightTextColor());
      onPaletteChanged();
      invalidate();
    });
  }
  // Concerns rows added from now on.
  setFontForNewItems(5);
}

TavroListBox::~TavroListBox() = default;

void TavroListBox::onPaletteChanged() {
  // The colours are copied out before the call, so that setItemColors() can write the list's own
  // values without changing its arguments midway. Handing back the same set keeps colours chosen
  // by property or constructor through a palette change, as the base's handler is not called.
  const checked_value<unsigned int> text = getItemTextColor(), selectedText = getItemSelectedTextColor(),
                                    highlightFill = getItemHighlightFillColor(),
                                    selectedFill = getItemSelectedFillColor(),
                                    backgroundFill = getItemBackgroundFillColor(),
                                    highlightText = getItemHighlightTextColor();
  setItemColors(text, selectedText, highlightFill, selectedFill, backgroundFill, highlightText);
}

}  // namespace UI
