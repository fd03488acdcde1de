/*
 * Declares the styled look's palette and holds, as constants, the entry names that several widgets
 * share. A widget passes a name to a palette lookup, and that text is the only link between the
 * two, so a misspelt constant fails to compile while a misspelt literal just finds no entry.
 */
#pragma once

#include "ui/core/Palette.h"

namespace UI {

// Names of the palette entries that widgets of several kinds read; every
// other entry is looked up by its literal name where it is used.
namespace SaffronColorName {
// Each constant's text equals its identifier, and the text is what a lookup uses: renaming the
// identifier alone changes nothing at run time, while changing the text needs the same change in
// the table. Being inline, each is one object across all the files that include this header.
inline constexpr const char* TextColor = "TextColor";
inline constexpr const char* SliderColor = "SliderColor";
inline constexpr const char* SliderHandleColor = "SliderHandleColor";
inline constexpr const char* SliderReadoutTextColor = "SliderReadoutTextColor";
inline constexpr const char* SliderReadoutFillColor = "SliderReadoutFillColor";
inline constexpr const char* SliderLabelColor = "SliderLabelColor";
// SaffronProperCheckBox takes the opacity of an unchecked box from the top byte of this colour and
// the next; a checked box reads separate alpha entries, named by literals where it draws.
inline constexpr const char* CheckBoxOutlineColor = "CheckBoxOutlineColor";
inline constexpr const char* CheckBoxFillColor = "CheckBoxFillColor";
inline constexpr const char* ComboBoxTextColor = "ComboBoxTextColor";
inline constexpr const char* ComboBoxLabelTextColor = "ComboBoxLabelTextColor";
inline constexpr const char* ComboBoxOutlineColor = "ComboBoxOutlineColor";
inline constexpr const char* ComboBoxFillColor = "ComboBoxFillColor";
inline constexpr const char* ComboBoxButtonOutlineColor = "ComboBoxButtonOutlineColor";
inline constexpr const char* ComboBoxButtonFillColor = "ComboBoxButtonFillColor";
inline constexpr const char* ComboBoxPopupSelectedTextColor = "ComboBoxPopupSelectedTextColor";
inline constexpr const char* ComboBoxPopupTextColor = "ComboBoxPopupTextColor";
inline constexpr const char* ComboBoxPopupFrameColor = "ComboBoxPopupFrameColor";
inline constexpr const char* ComboBoxPopupUnselectedColor = "ComboBoxPopupUnselectedColor";
inline constexpr const char* ComboBoxPopupSeparatorColor = "ComboBoxPopupSeparatorColor";
inline constexpr const char* ComboBoxPopupSelectedColor = "ComboBoxPopupSelectedColor";
inline constexpr const char* ListBoxItemSelectedFillColor = "ListBoxItemSelectedFillColor";
inline constexpr const char* ListBoxItemHighlightedFillColor = "ListBoxItemHighlightedFillColor";
inline constexpr const char* ListBoxItemSelectedTextColor = "ListBoxItemSelectedTextColor";
inline constexpr const char* ListBoxItemTextColor = "ListBoxItemTextColor";
inline constexpr const char* ListBoxBorderColor = "ListBoxBorderColor";
inline constexpr const char* MenuFrameColor = "MenuFrameColor";
inline constexpr const char* MenuUnselectedColor = "MenuUnselectedColor";
inline constexpr const char* MenuSelectedColor = "MenuSelectedColor";
inline constexpr const char* MenuTextUnselectedColor = "MenuTextUnselectedColor";
inline constexpr const char* MenuTextSelectedColor = "MenuTextSelectedColor";
// Not for buttons alone: SaffronProperCheckBox tints its link overlay with this entry and takes
// its own "Color" from ButtonFillColor, so a change to either shows there too.
inline constexpr const char* ButtonOutlineColor = "ButtonOutlineColor";
inline constexpr const char* ButtonFillColor = "ButtonFillColor";
inline constexpr const char* ButtonTextColor = "ButtonTextColor";
inline constexpr const char* EditBoxTextColor = "EditBoxTextColor";
inline constexpr const char* EditBoxBorderColor = "EditBoxBorderColor";
inline constexpr const char* EditBoxBackgroundColor = "EditBoxBackgroundColor";
}  // namespace SaffronColorName

// The styled look's table: 130 entries (100 colours, 21 alphas, 7 integers,
// 2 flags). Derived looks write their own tables over it by name.
class SaffronPalette : public Palette {
 public:
  // A virtual call made while this constructor runs reaches this class's initNamedValues(), not a
  // derived look's. A derived look therefore has to see to its own table once this part is built.
  SaffronPalette();
  void initNamedValues() override;
};

}  // namespace UI
