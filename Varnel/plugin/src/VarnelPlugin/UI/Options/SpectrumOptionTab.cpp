/*
 * Drives the whole page from one table, kRows: the constructor turns each row into a check box or
 * a button bound to the named parameter, and getParams walks the same rows to list what Reset
 * restores. A row added to the table is thus covered by both. The two passes choose element and
 * parameter kind by the same tests, and the elements are looked up by name on each pass, so just
 * the plug-in pointer is kept.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Options/SpectrumOptionTab.h"

#include "Varnel/plugin/src/VarnelPlugin/UI/Options/OptionTabSupport.h"
#include "controller/Param.h"
#include "dsp/element/ElementDispatcher.h"
#include "ui/panels/dialogs/ModuleOptionTab.h"
#include "ui/widgets/BracketSet.h"
#include "ui/widgets/saffron/SaffronDialogButton.h"
#include "ui/widgets/saffron/SaffronProperCheckBox.h"

namespace UI {
namespace Dialog {
namespace OptionTab {

namespace {

// Rows are matched to an element by comparing pointers, not text, so a row has to use these
// constants. A separate literal with the same letters need not have the same address, and would
// then be taken for the state element.
const char* const kSpectrum = "Spectrum";
const char* const kSpectrumState = "Spectrum State";

// checkBox selects both the widget and the parameter kind: true means a check box on a bool
// parameter, false a button on an enum parameter. The caption is read for check boxes; buttons are
// given an empty one.
struct Row {
  bool checkBox;
  const char* window;
  const char* caption;
  const char* param;
  const char* element;
  const char* tip;
};

// The order within each kind gives the slots: the three check boxes take 0 to 2 and the six
// buttons 0 to 5. It is also the order of the focus chain.
const Row kRows[] = {
    {true, "Show Hz/dB Readout CheckBox", "Show Hz/dB readout", "Readout", kSpectrumState,
     "Displays a continuous readout of the mouse positon in the EQ module"},
    {true, "Show Peak Hold CheckBox", "Show peak hold", "Spectrum Show Peak Hold", kSpectrum,
     "Turns on or off the peak hold display in the Spectrum Analyzer"},
    {true, "Fill Spectrum CheckBox", "Fill Spectrum", "Spectrum Fill", kSpectrum,
     "Toggles whether we fill the area under the spectrum curve"},
    {false, "Spectrum Type Button", "", "Spectrum Type", kSpectrum,
     "Changes between a linear display and displays which group frequency bands into bars"},
    {false, "Spectrum Average Window Size Button", "", "Spectrum Average Window Size", kSpectrum,
     "Changes between an instantaneous spectrum and various time-averaged spectrum modes"},
    {false, "Spectrum Peak Hold Time Button", "", "Spectrum Peak Hold Time", kSpectrum,
     "Select between specific hold times in milliseconds, or Infinite, where the peak is held indefinitely"},
    {false, "Window Size Button", "", "Spectrum Window Size", kSpectrum,
     "Controls the tradeoff between frequency and time resolution in the spectrum"},
    {false, "FFT Overlap Button", "", "Spectrum Overlap", kSpectrum, "Controls how often the spectrum updates"},
    {false, "FFT Window Type Button", "", "Spectrum Window Type", kSpectrum,
     "Sets the weighting window used for spectrum calculations, controls spectrum smoothing"},
};

}  // namespace

// The list sizes passed to the base, six buttons and three check boxes, have to match the rows of
// each kind in kRows, since the loop below stores by running index without a bounds check.
Spectrum::Spectrum(Frame* frame, Window* parent)
    : Base(frame, parent, String("Spectrum"), kHelpTopic, 6, 0, 3, 0, 0), plugin_(pluginOfFrame(frame)) {
  setDynamicLayout(LayoutCodeMade);
  DSP::ElementDispatcher* spectrum = elementOf(plugin_, kSpectrum);
  DSP::ElementDispatcher* state = elementOf(plugin_, kSpectrumState);
  BracketSet* bracket = makeBracket(frame, this, "Spectrum");
  // Each kind has its own counter, so "Spectrum Type", the fourth row, is button 0.
  unsigned box = 0, button = 0;
  for (const Row& row : kRows) {
    DSP::ElementDispatcher* element = row.element == kSpectrum ? spectrum : state;
    Window* made = nullptr;
    if (row.checkBox) {
      SaffronProperCheckBox::Traits traits;
      traits.filledImage = true;
      auto* b = new SaffronProperCheckBox(frame, bracket, String(row.window), String(row.caption),
                                          element ? element->GetBoolController(String(row.param)) : nullptr, traits);
      checkBoxes[box++] = b;
      made = b;
    } else {
      auto* b = new SaffronDialogButton(frame, bracket, String(row.window),
                                        element ? element->GetEnumController(String(row.param)) : nullptr, String());
      buttons[button++] = b;
      made = b;
    }
    setProductToolTip(made, row.tip);
  }
  setLayoutName(String("Layout_SpectrumOptionTab"));
  loadLayout();
}

Spectrum::~Spectrum() = default;

// Goes through the check boxes first and then the buttons, skipping empty slots; with the present
// table this equals the order of the rows.
void Spectrum::appendFocusChain(std::vector<Window*>& chain) {
  for (CheckBox* b : checkBoxes)
    if (b) chain.push_back(b);
  for (PushButton* b : buttons)
    if (b) chain.push_back(b);
}

Base::ParamList Spectrum::getParams() {
  DSP::ElementDispatcher* spectrum = elementOf(plugin_, kSpectrum);
  DSP::ElementDispatcher* state = elementOf(plugin_, kSpectrumState);
  ParamList present;
  for (const Row& row : kRows) {
    DSP::ElementDispatcher* element = row.element == kSpectrum ? spectrum : state;
    // The entry has to be asked for by the right kind, hence the same flag that chose the widget.
    // A missing element or parameter gives a null entry, which the next line leaves out.
    const ParamRef p = row.checkBox ? boolEntry(element, row.param) : enumEntry(element, row.param);
    if (isSet(p)) present.push_back(p);
  }
  return present;
}

}  // namespace OptionTab
}  // namespace Dialog
}  // namespace UI
