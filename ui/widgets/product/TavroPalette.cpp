/*
 * Fills the product's palette with named colours, alphas and integers, and answers lookups in a
 * small indexed colour table. The constructor writes the named entries after the base constructors
 * have run, so they are stored later than anything those put in. Widgets fetch entries by string
 * at run time; the push button and the slider use 0 for several of them when the name is not
 * found, so a renamed entry still compiles and shows up merely as a lost colour. The indexed table
 * is separate: neither path reads the other.
 */
#include "ui/widgets/product/TavroPalette.h"

namespace UI {

namespace {
const unsigned int kIndexedColors[8] = {};
}  // namespace

// The index is unsigned, so one bound is enough: a negative number passed in turns into a huge one
// and answers 0, just as 8 does.
unsigned int getIndexedColor(unsigned int index) { return index < 8 ? kIndexedColors[index] : 0u; }

// Forwards, so that the bound check lives in one place.
unsigned int getProductColor(unsigned int index) { return getIndexedColor(index); }

// Qualified because a virtual call from a constructor would not reach a further derived override
// anyway. A subclass with its own table has to write it from its own constructor.
TavroPalette::TavroPalette() { TavroPalette::initNamedValues(); }

// Sets the product's entries alone and does not call the base version, so running it again does
// not rebuild the tables underneath.
void TavroPalette::initNamedValues() {
  // "TavroLightBlue" and "LightMeterColor" below hold the same value as separate entries; a change
  // here does not carry over to them.
  setColor("TavroBlue", 0xFF91CEFAu);
  setColor("TrackNameDefaultColor", 0xFF919BA4u);
  setColor("TrackNameMissingColor", 0xFF575D63u);
  setAlpha("WaveformSelectionFillAlpha", 89);
  setColor("BaseColor", 0xFFE0F0FFu);
  setColor("DialogForegroundColor", 0x00FFFFFFu);
  setColor(SaffronColorName::EditBoxTextColor, 0xFFE0F0FFu);
  setColor(SaffronColorName::ComboBoxTextColor, 0xFFE0F0FFu);
  setColor(SaffronColorName::ComboBoxLabelTextColor, 0x00818A92u);
  setColor(SaffronColorName::ComboBoxFillColor, 0xFF3E4246u);
  setColor(SaffronColorName::ComboBoxPopupTextColor, 0xFFE0F0FFu);
  setColor(SaffronColorName::ComboBoxPopupSelectedTextColor, 0xFFE0F0FFu);
  setColor(SaffronColorName::ComboBoxPopupUnselectedColor, 0xFF3E4246u);
  setColor(SaffronColorName::TextColor, 0xFFFFFFFFu);
  setColor(SaffronColorName::ButtonFillColor, 0x00646B72u);
  setColor("RadioButtonColor", 0xFFFFFFFFu);
  setColor("LabelTextColor", 0xFFE0F0FFu);
  setInt("CheckBoxLabelXOffsetInt", 3);
  setInt("CheckBoxLabelYOffsetInt", -1);
  // Normal and pressed hold equal values, for the fill here and for the caption below, so these
  // entries give a press no colour of its own.
  setColor("ComboButtonFillNormalColor", 0xFF484C50u);
  setColor("ComboButtonFillPressedColor", 0xFF484C50u);
  setColor("ComboButtonCaptionNormalColor", 0xFFE0F0FFu);
  setColor("ComboButtonCaptionPressedColor", 0xFFE0F0FFu);
  setColor("ComboButtonLabelColor", 0xFFE0F0FFu);
  setColor(SaffronColorName::MenuFrameColor, 0xFFAFC1D1u);
  setColor(SaffronColorName::MenuSelectedColor, 0xFFB6D5F2u);
  setColor(SaffronColorName::MenuUnselectedColor, 0xFFD6EBFFu);
  setColor(SaffronColorName::MenuTextSelectedColor, 0x00000000u);
  setColor(SaffronColorName::MenuTextUnselectedColor, 0x00000000u);
  setColor("ScrubTextTextColor", 0xFFA9BBCCu);
  setColor("MenuItemSelectedColor", 0xBFBFDFFFu);
  setColor("DialogHeaderColor", 0xFFBFEAFFu);
  setColor("DialogHeaderSecondaryColor", 0xFF52585Du);
  setColor("PushButtonInactiveColor", 0xFF848F9Bu);
  setColor("DialogTextColor", 0x00818A92u);
  // TavroPushButton takes this for both of its fills and TavroSlider for its default track, so a
  // change here recolours both widgets.
  setColor("DialogGreyButtons", 0xFF484C50u);
  setColor("DialogFieldArea", 0xFF3E4246u);
  setColor("DialogBackgroundColor", 0xFF858D94u);
  setColor("OptionsTabTextColor", 0xFFE0F0FFu);
  // The headers and the horizontal dividers share one colour and differ by their alpha entries,
  // 150 against 100.
  setColor("OptionsSectionHeadersColor", 0xFFFFFEE0u);
  setAlpha("OptionsSectionHeadersAlpha", 150);
  setColor("OptionsHorizontalDividersColor", 0xFFFFFEE0u);
  setAlpha("OptionsHorizontalDividersAlpha", 100);
  setColor("OptionsVerticalDividersColor", 0xFF545558u);
  setColor("Band1Color", 0xFFA779B2u);
  setColor("Band2Color", 0xFF6B88ACu);
  setColor("Band3Color", 0xFFDDDE9Bu);
  setColor("Band4Color", 0xFFED7777u);
  setColor("DarkMeterColor", 0x0067766Eu);
  setColor("LightMeterColor", 0xFF91CEFAu);
  setColor("DividerFillColor", 0x00BFDFFFu);
  setColor("BandViewInactiveButtonColor", 0x0052585Du);
  setColor("StereoWidthBorderColor", 0xFFBFDFFFu);
  setColor("Band1EQColor", 0xFF9069F5u);
  setColor("Band2EQColor", 0xFFC28CD1u);
  setColor("Band3EQColor", 0xFF84AEE0u);
  setColor("Band4EQColor", 0xFF4EE0F1u);
  setColor("Band5EQColor", 0xFFE4E6A4u);
  setColor("Band6EQColor", 0xFFE6A16Eu);
  setColor("Band7EQColor", 0xFFEE7777u);
  setColor("Band8EQColor", 0xFFFFB4B4u);
  setColor("Band1DynEQColor", 0xFF6A50AEu);
  setColor("Band2DynEQColor", 0xFFAF7FBDu);
  // From here the dynamic bands run one behind the EQ bands: 3 to 6 repeat the colours of EQ bands
  // 4 to 7. Change them in pairs to keep the match.
  setColor("Band3DynEQColor", 0xFF4EE0F1u);
  setColor("Band4DynEQColor", 0xFFE4E6A4u);
  setColor("Band5DynEQColor", 0xFFE6A16Eu);
  setColor("Band6DynEQColor", 0xFFEE7777u);
  setColor(SaffronColorName::SliderLabelColor, 0x00646B72u);
  setColor("SliderReadoutColor", 0x00BFDFFFu);
  setColor("SignalChainGainMeterInactiveColor", 0x0092A7BDu);
  setColor("SignalChainGainMeterActiveColor", 0x00BFDFFFu);
  setColor("SignalChainGainMeterTrackSelectedColor", 0x00445361u);
  setColor("SignalChainGainMeterTrackUnselectedColor", 0x002C2E31u);
  setColor("ThresholdMeterBackgroundColor", 0x1EFFFFFFu);
  setColor("ClippingColor", 0xFFF34040u);
  setColor("PanelDivLineColor", 0xFFFFFFFFu);
  setAlpha("PanelDivLineAlpha", 45);
  setColor("DivLineSelectedColor", 0xFF8095ABu);
  setColor("DisabledButtonColor", 0xFF52585Du);
  setColor("FiltergraphThumbnailTextColor", 0xFFBFE9FFu);
  setColor("MaximizerMeterColor", 0xFFA6D2FFu);
  setColor("TavroLightBlue", 0xFF91CEFAu);
  setColor("TavroDarkBlue", 0xFF1D2833u);
  setColor("TavroLightGrey", 0xFFB3B6BAu);
  setColor("TavroDarkDarkRed", 0xFF33231Du);
  setColor("TavroClay", 0xFFB06B62u);
  setColor("TavroDustTan", 0xFF9C9291u);
}

}  // namespace UI
