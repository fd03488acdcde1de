/*
 * Keeps one colour in two forms, four channel parameters and an HSV triple, and moves changes
 * between them and the widgets. A channel change recomputes the triple and places the strip and
 * field markers. Placing a marker emits its value, and the picker's handler then refreshes the
 * text, sliders and swatch. A committed gradient change goes the other way and writes the channels
 * first. The commit flag is what ends the circle: markers placed by the picker pass false, so they
 * refresh the widgets without writing the channels again.
 */
#include "ui/widgets/ColorPicker.h"

#include <algorithm>
#include <cmath>

#include "controller/ParamMemory.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/PropertyTypes.h"
#include "ui/widgets/Box.h"
#include "ui/widgets/ButtonGroup.h"
#include "ui/widgets/ColorPickerGradients.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/Edit.h"
#include "ui/widgets/controls/MultiText.h"
#include "ui/widgets/simple/SimplePushButton.h"
#include "ui/widgets/controls/RadioButton.h"
#include "ui/widgets/sliders/RGBASlider.h"
#include "ui/widgets/Text.h"

namespace UI {

namespace {

// Indexed like m_hsv and the HSV modes. The full name goes into the button's window name, and
// syncWidgets shows only the first letter.
const char* const kChannelNames[3] = {"Hue", "Saturation", "Value"};

// Halves round away from zero, so 127.5 becomes 128. The value must not be negative, which the 0
// to 255 parameter range ensures.
unsigned int roundChannel(float v) { return static_cast<unsigned int>(std::round(v)); }

}  // namespace

void rgbToHsv(unsigned int r8, unsigned int g8, unsigned int b8, double& h, double& s, double& v) {
  const double r = r8 / 255.0, g = g8 / 255.0, b = b8 / 255.0;
  v = std::max({r, g, b});
  const double m = std::min({r, g, b});
  const double d = v - m;
  s = v == 0.0 ? 0.0 : d / v;
  // With all channels equal d is 0, so leaving here also avoids dividing by it below.
  if (v == m) {
    h = 0.0;
    return;
  }
  // The largest channel picks the sector and the other two the place within it. For 255, 0, 128
  // red is largest and g < b, so h = -0.502 + 6 = 5.498, and a sixth of that is 0.916. Without the
  // added 6 such hues would come out negative.
  if (v == r)
    h = (g - b) / d + (g < b ? 6.0 : 0.0);
  else if (v == g)
    h = (b - r) / d + 2.0;
  else
    h = (r - g) / d + 4.0;
  h /= 6.0;
}

ColorPicker::ColorPicker(Frame* frame, Window* parent, String name) : Window(frame, parent, std::move(name)) {
  build();
}

ColorPicker::ColorPicker(Frame* frame, Window* parent, String name, const std::vector<Swatch>& swatches)
    : Window(frame, parent, std::move(name)) {
  // Only the first number of each pair is kept, as the swatch's colour. This has to come before
  // build, which fills the swatch combo box from m_swatches.
  for (const Swatch& s : swatches) m_swatches.push_back(s.first);
  build();
}

ColorPicker::~ColorPicker() = default;

void ColorPicker::build() {
  addStyleClass("ColorPicker");
  Frame* frame = m_pFrame;
  m_pGradient1D = new ColorPickerGradient1D(frame, this, "ColorPicker Gradient 1D");
  m_pGradient2D = new ColorPickerGradient2D(frame, this, "ColorPicker Gradient 2D");
  // The start values give opaque black: alpha 255, the others 0. Each parameter is made before its
  // slider group, which takes a raw pointer to it, while the picker holds the shared pointer.
  for (unsigned int i = 0; i < 4; ++i) {
    m_channelParams[i] = std::make_shared<Controller::FloatParamMemory>(String(""), i == 3 ? 255.0f : 0.0f,
                                                                       value_range<float>(0.0f, 255.0f));
    m_channelParams[i]->valueChanged.connect(this, [this, i](const float&) { onChannelParamChanged(i); });
    m_sliderGroups[i] =
        new RGBASliderGroup(frame, this, String("RGBASliderGroup %1").Arg(i), static_cast<int>(i), m_channelParams[i].get());
  }
  for (int k = 0; k < 100; ++k) {
    Box* checker = new Box(frame, this, String("Checker %1").Arg(k), false, LayoutCodeMadeNoGeometry);
    // Adding the row number shifts every other row by one cell. Rows are ten cells long, an even
    // number, so k % 2 alone would give vertical stripes: cells 0 and 10 would match, but here
    // they are dark and light.
    checker->setProperty<unsigned int>("Color", (k / 10 + k) % 2 ? 0xFF969696u : 0xFF646464u);
    m_checkerBoxes.push_back(checker);
  }
  m_pColorBox = new Box(frame, this, "ColorPicker Box", false, LayoutCodeMadeNoGeometry);
  m_pColorEdit = new Edit(frame, this, "Color Edit", String(""));
  m_pAlphaEdit = new Edit(frame, this, "Alpha Edit", String(""));
  // Both fields share one handler, which reads the two texts together.
  m_pColorEdit->editCommitted.connect(this, [this]() { onEditChanged(); });
  m_pAlphaEdit->editCommitted.connect(this, [this]() { onEditChanged(); });
  m_pAlphaLabel = new Text(frame, this, "Alpha Label", String("Alpha:"), checked_value<unsigned int>(),
                           LayoutCodeMadeNoGeometry, checked_value<Point>(), checked_value<unsigned int>(),
                           checked_value<String>(), true);

  m_pAcceptButton =
      new SimplePushButton(frame, this, "Accept Button", checked_value<String>(String("Accept")), checked_value<String>());
  // layoutChildren later moves the button but keeps this width and height.
  m_pAcceptButton->setBounds(325, 250, 70, 20);
  m_pAcceptButton->clicked.connect(this, [this]() { onAccept(); });
  m_pRejectButton =
      new SimplePushButton(frame, this, "Reject Button", checked_value<String>(String("Cancel")), checked_value<String>());
  m_pRejectButton->setBounds(325, 275, 70, 20);
  m_pRejectButton->clicked.connect(this, [this]() { onReject(); });

  m_pHsvButtonGroup = new ButtonGroup(this, "HSV ButtonGroup", true);
  for (int i = 0; i < 3; ++i) {
    m_hsvButtons[i] = new RadioButton(frame, this, String("%1 Button").Arg(kChannelNames[i]), String(""));
    m_hsvButtons[i]->setFixedHeight(14);
    m_pHsvButtonGroup->addButton(m_hsvButtons[i]);
  }
  // The group's ids are used directly as HSV modes, so the buttons must be added in the order of
  // m_hsv. Selecting before the connection below keeps this first choice from reaching
  // onHsvButtonSelected.
  m_pHsvButtonGroup->select(static_cast<unsigned int>(m_nHsvMode));
  m_pHsvButtonGroup->selected.connect(this, [this](unsigned int id) { onHsvButtonSelected(id); });

  m_pInaccurateHsvText = new MultiText(frame, this, "Inaccurate HSV Text", String("HSV values may be inaccurate."),
                                       checked_value<unsigned int>(1u), false, JustificationLeft, LayoutCodeMade,
                                       checked_value<unsigned int>());
  m_pInaccurateHsvText->setProperty<String>(
      "ToolTip", String("Not all RGB colors are representable in HSV color space. The RGB edit and color swatch are the "
                        "only elements of this color picker that are guaranteed to be correct."));
  m_pInaccurateHsvText->setProperty<unsigned int>("Color", 0xFF666666u);
  // As with the buttons, only the size outlives the first layout.
  m_pInaccurateHsvText->setBounds(325, 150, 70, 40);

  Controller::EnumParam* none = nullptr;
  m_pSwatchesComboBox = new ComboBox(frame, this, "Swatches ComboBox", String("Swatches"), none,
                                     checked_value<unsigned int>(), ComboBox::NoPopup);
  std::vector<String> swatchTexts;
  for (unsigned int c : m_swatches) swatchTexts.push_back(formatColor(c, false));
  m_pSwatchesComboBox->setItems(swatchTexts);
  m_pSwatchesComboBox->setItemColors(m_swatches);
  // The popup needs a popup host, so none is set when the combo box has no host.
  if (m_pSwatchesComboBox->getPopupHost())
    m_pSwatchesComboBox->setPopup(new ComboBoxPopup(m_pSwatchesComboBox->getPopupHost(), m_pSwatchesComboBox));
  m_pSwatchesComboBox->labelOffset = Point(60, -20);
  m_pSwatchesComboBox->userSelected.connect(this, [this]() { onSwatchSelected(); });

  m_pControlModeComboBox = new ComboBox(frame, this, "Control Mode ComboBox", String(""), none,
                                        checked_value<unsigned int>(), ComboBox::NoPopup);
  m_pControlModeComboBox->setItems({String("Gradient"), String("Sliders")});
  // Set before the handler is connected; the call at the end of build applies this first choice
  // instead.
  m_pControlModeComboBox->setSelection(checked_value<unsigned int>(0u));
  if (m_pControlModeComboBox->getPopupHost())
    m_pControlModeComboBox->setPopup(new ComboBoxPopup(m_pControlModeComboBox->getPopupHost(), m_pControlModeComboBox));
  m_pControlModeComboBox->userSelected.connect(this, [this]() { onControlModeChanged(); });

  // Strip and field listen to each other because each needs the other's channels to draw its
  // colours. Those two handlers only store values and repaint, so they cannot set off an endless
  // exchange.
  ColorPickerGradient1D* strip = m_pGradient1D;
  ColorPickerGradient2D* field = m_pGradient2D;
  strip->valueChanged.connect(field, [field](double v, bool c) { field->onGradient1DChanged(v, c); });
  field->valuesChanged.connect(strip, [strip](double x, double y, bool c) { strip->onGradient2DChanged(x, y, c); });
  strip->valueChanged.connect(this, [this](double v, bool c) { onGradient1DChanged(v, c); });
  field->valuesChanged.connect(this, [this](double x, double y, bool c) { onGradient2DChanged(x, y, c); });
  onControlModeChanged();
}

// ---- The colour ---------------------------------------------------------------------------

unsigned int ColorPicker::getColor() {
  // Rounds each channel to a whole byte, so two parameter values that round alike count as the
  // same colour in setColor.
  const unsigned int r = roundChannel(m_channelParams[0]->get()) & 0xFF;
  const unsigned int g = roundChannel(m_channelParams[1]->get()) & 0xFF;
  const unsigned int b = roundChannel(m_channelParams[2]->get()) & 0xFF;
  const unsigned int a = roundChannel(m_channelParams[3]->get());
  return r << 16 | g << 8 | b | a << 24;
}

void ColorPicker::setColor(unsigned int color) { setColor(color, false); }

// Each call is a gesture of its own, so a colour written through here is up to four gestures, not
// one.
void ColorPicker::setChannel(int channel, float value) { m_channelParams[channel]->setInOneGesture(value); }

void ColorPicker::setColor(unsigned int color, bool commit) {
  // An equal colour emits nothing, not even colorCommitted when commit is true.
  if (color == getColor()) return;
  // The triple is set from the full target colour, but each channel write can run
  // onChannelParamChanged, which computes it again from the channels written so far. After the
  // last write it matches the whole colour again.
  rgbToHsv(color >> 16 & 0xFF, color >> 8 & 0xFF, color & 0xFF, m_hsv[0], m_hsv[1], m_hsv[2]);
  setChannel(0, static_cast<float>(color >> 16 & 0xFF));
  setChannel(1, static_cast<float>(color >> 8 & 0xFF));
  setChannel(2, static_cast<float>(color & 0xFF));
  setChannel(3, static_cast<float>(color >> 24 & 0xFF));
  placeMarkers();
  colorChanged(getColor());
  if (commit) colorCommitted(getColor());
}

// The field shows the two channels the strip does not, in rising order: mode 0 gives 1 and 2, mode
// 1 gives 0 and 2, mode 2 gives 0 and 1. The gradients' drawing code assumes the same assignment.
void ColorPicker::fieldChannels(int& x, int& y) const {
  x = m_nHsvMode == 0 ? 1 : 0;
  y = m_nHsvMode == 2 ? 1 : 2;
}

// Moves both markers to the triple without committing. The markers sit on whole pixels and emit
// the value of that pixel, so the triple may be rounded on the way: a strip 256 high puts 0.5 at
// 127, which comes back as 0.498. The channels are not rewritten, so the colour itself stays
// exact.
void ColorPicker::placeMarkers() {
  const int h1 = m_pGradient1D->getHeight();
  m_pGradient1D->setMarkerPosition(static_cast<int>(std::trunc((h1 - 1) * m_hsv[m_nHsvMode])), false);
  m_pGradient1D->invalidate();
  int xi, yi;
  fieldChannels(xi, yi);
  const int w2 = m_pGradient2D->getWidth(), h2 = m_pGradient2D->getHeight();
  m_pGradient2D->setMarkerPosition(Point(static_cast<int>(std::round((w2 - 1) * m_hsv[xi])),
                                         static_cast<int>(std::round((h2 - 1) * m_hsv[yi]))),
                                   false);
  m_pGradient2D->invalidate();
}

// Runs for any channel, whoever wrote it, and counts each change as committed. Listeners can
// therefore see in-between colours while setColor or syncWidgets writes several channels in turn.
// The text and sliders are refreshed through the markers, not here.
void ColorPicker::onChannelParamChanged(unsigned int) {
  const unsigned int c = getColor();
  rgbToHsv(c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF, m_hsv[0], m_hsv[1], m_hsv[2]);
  placeMarkers();
  colorChanged(getColor());
  colorCommitted(getColor());
}

void ColorPicker::onGradient1DChanged(double value, bool commit) {
  // The value belongs to the strip's current channel, so m_nHsvMode must already be right when the
  // strip emits.
  m_hsv[m_nHsvMode] = value;
  syncWidgets(commit);
  colorChanged(getColor());
  if (commit) colorCommitted(getColor());
}

void ColorPicker::onGradient2DChanged(double x, double y, bool commit) {
  int xi, yi;
  fieldChannels(xi, yi);
  // Placing the field marker often returns the values already held; leaving here saves a refresh
  // and a repeated colorChanged.
  if (x == m_hsv[xi] && y == m_hsv[yi]) return;
  m_hsv[xi] = x;
  m_hsv[yi] = y;
  syncWidgets(commit);
  colorChanged(getColor());
  if (commit) colorCommitted(getColor());
}

// Callers pass their commit flag. True first writes the triple into the RGB channels; false only
// shows what the channels already hold. Alpha is not touched in either case.
void ColorPicker::syncWidgets(bool fromHsv) {
  if (fromHsv) {
    double r, g, b;
    // All three results are computed before the first write, because a write can run
    // onChannelParamChanged and replace m_hsv from a half-written colour.
    hsvToRgb(m_hsv[0], m_hsv[1], m_hsv[2], r, g, b);
    setChannel(0, static_cast<float>(r));
    setChannel(1, static_cast<float>(g));
    setChannel(2, static_cast<float>(b));
  }
  const unsigned int c = getColor();
  for (RGBASliderGroup* group : m_sliderGroups) {
    group->getRGBASlider()->baseColor = c;
    group->getRGBASlider()->invalidate();
  }
  m_pColorBox->setProperty<unsigned int>("Color", c);
  m_pColorBox->setAlpha(static_cast<unsigned char>(c >> 24));
  // Alpha has its own field, so the colour text is formatted with full alpha.
  m_pColorEdit->setText(formatColor(c | 0xFF000000u, false));
  // Written in base 16, the base in which onEditChanged reads it.
  m_pAlphaEdit->setText(String("%1").Arg(c >> 24, 16, checked_value<unsigned>(2u)));
  // Hue is shown out of 360 and the others out of 100: 0.5 reads 180 as hue and 50 as saturation.
  const double scales[3] = {360.0, 100.0, 100.0};
  const char* units[3] = {"\xC2\xB0", "%", "%"};
  for (int i = 0; i < 3; ++i)
    m_hsvButtons[i]->setText(String("%1: %2%3")
                                    .Arg(String(std::string(1, kChannelNames[i][0]).c_str()))
                                    .Arg(m_hsv[i] * scales[i], 0)
                                    .Arg(units[i]));
  // The channels of a chosen swatch arrive one by one: its selection stays.
  const checked_value<unsigned int> swatch = m_pSwatchesComboBox->getSelection();
  // The comparison includes alpha, so changing only the alpha also drops the selection.
  if (!m_bApplyingSwatch && swatch.valid() && (swatch.get() >= m_swatches.size() || m_swatches[swatch.get()] != c))
    m_pSwatchesComboBox->setSelection(checked_value<unsigned int>());
}

void ColorPicker::onEditChanged() {
  const String text = m_pColorEdit->getText();
  const checked_value<unsigned> parsed = parseColor(text);
  if (!parsed.valid()) {
    // Text that does not parse is replaced by the current colour, built from the HSV triple.
    syncWidgets(true);
    return;
  }
  unsigned int color = parsed.get();
  // A text of nine characters, a # and eight digits, brings its own alpha and the alpha field is
  // ignored. Otherwise the field supplies it: #336699 with 80 gives 0x80336699. If that field does
  // not parse, the alpha from parseColor stays.
  if (text.Length() != 9) {
    const checked_value<int> alpha = m_pAlphaEdit->getText().ToInt(16);
    if (alpha.valid()) color = (color & 0x00FFFFFFu) | (static_cast<unsigned int>(alpha.get()) & 0xFFu) << 24;
  }
  setColor(color, true);
}

void ColorPicker::setHsvMode(int mode) {
  if (mode == m_nHsvMode) return;
  // Must change before the markers move, since the strip's signal makes onGradient1DChanged write
  // m_hsv[m_nHsvMode]. With the old mode it would overwrite the wrong channel.
  m_nHsvMode = mode;
  m_pGradient1D->setMode(mode);
  m_pGradient1D->invalidate();
  const int h1 = m_pGradient1D->getHeight();
  m_pGradient1D->setMarkerPosition(static_cast<int>(std::trunc((h1 - 1) * m_hsv[mode])), false);
  m_pGradient1D->invalidate();
  m_pGradient2D->setMode(mode);
  // Handed over directly because the strip emits nothing when its hue marker would jump from one
  // end to the other.
  m_pGradient2D->setThirdValue(m_hsv[mode]);
  m_pGradient2D->invalidate();
  int xi, yi;
  fieldChannels(xi, yi);
  const int w2 = m_pGradient2D->getWidth(), h2 = m_pGradient2D->getHeight();
  // The signal from this move also gives the strip its two other channels for the new mode.
  m_pGradient2D->setMarkerPosition(Point(static_cast<int>(std::round((w2 - 1) * m_hsv[xi])),
                                         static_cast<int>(std::round((h2 - 1) * m_hsv[yi]))),
                                   false);
  m_pGradient2D->invalidate();
}

void ColorPicker::selectHsvMode(int mode) {
  // The mode is set first, so if selecting the button reports back, setHsvMode finds the mode
  // equal and returns.
  setHsvMode(mode);
  m_pHsvButtonGroup->select(static_cast<unsigned int>(mode));
}

void ColorPicker::onHsvButtonSelected(unsigned int id) { setHsvMode(static_cast<int>(id)); }
void ColorPicker::onAccept() { accepted(); }
// Accept and Cancel only emit. Edits are already in the channel parameters by then, so a listener
// that wants to undo them on rejected must have kept the earlier colour.
void ColorPicker::onReject() { rejected(); }

void ColorPicker::onSwatchSelected() {
  const checked_value<unsigned int> s = m_pSwatchesComboBox->getSelection();
  if (!s.valid() || s.get() >= m_swatches.size()) return;
  // Between channel writes the colour matches no swatch, and syncWidgets would clear the selection
  // just made. The flag is reset on an exception too, or later edits would never clear it.
  m_bApplyingSwatch = true;
  try {
    setColor(m_swatches[s.get()], true);
  } catch (...) {
    m_bApplyingSwatch = false;
    throw;
  }
  m_bApplyingSwatch = false;
}

void ColorPicker::onControlModeChanged() {
  const checked_value<unsigned int> s = m_pControlModeComboBox->getSelection();
  // No selection counts as gradients. The strip is not switched and stays in both modes.
  const bool sliders = s.valid() && s.get() != 0;
  m_pGradient2D->setVisible(!sliders);
  for (RGBASliderGroup* group : m_sliderGroups) {
    group->setReadoutVisible(sliders);
    group->setVisible(sliders);
  }
}

void ColorPicker::layoutChildren() {
  if (!m_pRejectButton) return;
  const int W = getWidth(), H = getHeight();
  // Leaves 110 pixels of width beside the field for the strip and the column of controls: a picker
  // 400 wide gets a field of 290. The rest is placed from the field outwards, so the order of
  // these steps matters.
  m_pGradient2D->setBounds(5, 5, W - 110, H - 10);
  const Rect& field = m_pGradient2D->getRect();
  m_pGradient1D->setBounds(field.right + 5, 5, 15, field.height());
  m_sliderGroups[0]->setBounds(30, 72, W - 180, 25);
  for (int i = 1; i < 4; ++i) {
    const Rect& previous = m_sliderGroups[i - 1]->getRect();
    m_sliderGroups[i]->setBounds(previous.left, previous.bottom + 16, previous.width(), previous.height());
  }
  m_pColorBox->setBounds(m_pGradient1D->getRect().right + 5, 5, 60, 60);
  const Rect& box = m_pColorBox->getRect();
  // Ten cells of 6 pixels cover the 60 by 60 colour box exactly. Cell 37 is in column 7, row 3, at
  // offset 42, 18.
  for (int k = 0; k < 100; ++k) m_checkerBoxes[k]->setBounds(box.left + (k % 10) * 6, box.top + (k / 10) * 6, 6, 6);
  m_pColorEdit->setBounds(box.left + 5, box.bottom + 11, 60, 18);
  const Rect& colorEdit = m_pColorEdit->getRect();
  m_pAlphaEdit->setBounds(colorEdit.right - 20, colorEdit.bottom + 2, 20, 18);
  const Rect& alphaEdit = m_pAlphaEdit->getRect();
  m_pAlphaLabel->setBounds(colorEdit.left + 2, alphaEdit.top + 2, m_pAlphaLabel->getWidth(), m_pAlphaLabel->getHeight());
  int y = alphaEdit.bottom + 6;
  for (RadioButton* b : m_hsvButtons) {
    b->setBounds(colorEdit.left, y, b->getWidth(), b->getHeight());
    y = b->getRect().top + b->getHeight() + 2;
  }
  const Rect& lastRadio = m_hsvButtons[2]->getRect();
  m_pInaccurateHsvText->setBounds(colorEdit.left, lastRadio.bottom + 5, m_pInaccurateHsvText->getWidth(),
                                  m_pInaccurateHsvText->getHeight());
  // A picker 300 high hides this text, and the combo boxes then follow the last radio button
  // instead.
  m_pInaccurateHsvText->setVisible(H >= 326);
  const int b = m_pInaccurateHsvText->isVisible() ? m_pInaccurateHsvText->getRect().bottom : lastRadio.bottom;
  m_pSwatchesComboBox->setBounds(colorEdit.left, b + 25, 68, 20);
  const Rect& swatches = m_pSwatchesComboBox->getRect();
  m_pControlModeComboBox->setBounds(swatches.left, swatches.bottom + 6, swatches.width(), swatches.height());
  // Accept and Cancel hang from the bottom edge, unlike the controls above them.
  m_pAcceptButton->setBounds(colorEdit.left, H - 50, m_pAcceptButton->getWidth(), m_pAcceptButton->getHeight());
  const Rect& accept = m_pAcceptButton->getRect();
  m_pRejectButton->setBounds(accept.left, accept.bottom + 3, accept.width(), accept.height());
}

void ColorPicker::createWindow(Canvas* canvas, const std::vector<Swatch>& swatches, Native::HostWindow*& host,
                               ColorPicker*& picker) {
  Frame* frame = new Frame(canvas, Point(0, 0), Rect(0, -1, 0, -1));
  picker = new ColorPicker(frame, nullptr, "ColorPicker", swatches);
  frame->setRootWindow(picker);
  frame->setDrawEnabled(true);
  host = Native::createHostWindow(canvas, "ColorPicker Host Window", frame, canvas->getPreferences());
  // The handlers run after this call has returned, so they capture a copy of the pointer and not
  // the caller's reference.
  Native::HostWindow* window = host;
  picker->accepted.connect(picker, [window]() { window->hide(); });
  picker->rejected.connect(picker, [window]() { window->hide(); });
  Native::HostWindowStyle style;
  style.utility = true;
  style.resizable = true;
  style.minimizable = true;
  style.maximizable = true;
  style.closable = true;
  // Rectangles include their last pixel, so the content is 400 by 300.
  const Rect frameRect = Native::frameRectForContentRect(Rect(100, 499, 100, 399), false, style);
  host->openWithSavedGeometry(canvas->getParentNativeView(), nullptr, "Color Picker", frameRect, false, false, style,
                              false, false);
  host->closeRequested.connect(window, [window]() {
    // Closing is turned into hiding, so the host window and picker live on and can be shown again.
    window->cancelClose();
    window->hide();
  });
  host->setTitle("Choose Color", false);
  host->setMinWidth(300);
  host->setMinHeight(300);
}

}  // namespace UI
