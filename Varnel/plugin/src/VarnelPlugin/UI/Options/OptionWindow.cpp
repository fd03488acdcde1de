/*
 * Builds the window's fixed controls, then the six tabs, and keeps headers_, tabs_ and the stack
 * in step, so that one index means the same page in all three. currentTab_ is the state they
 * share: a click on a header goes to selectTab, which changes it and then updates the stack, the
 * header marks, the frame's Tab order and the stored preference. Reset and help act on the tab it
 * points to. Close, help and update requests leave the window as signals for its owner to handle.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Options/OptionWindow.h"

#include <algorithm>

#include "PluginCore/Plugin.h"
#include "TsBase/Util/ConfigFile.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Options/GeneralOptionTab.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Options/IOOptionTab.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Options/LevelsOptionTab.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Options/OptionTabSupport.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Options/SpectrogramOptionTab.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Options/SpectrumOptionTab.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Options/SurroundOptionTab.h"
#include "ui/core/Frame.h"
#include "ui/panels/dialogs/OptionTabBase.h"
#include "ui/widgets/Box.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/WindowStack.h"
#include "ui/widgets/saffron/SaffronDialogButton.h"
#include "ui/widgets/saffron/SaffronProperTab.h"

namespace UI {

namespace {

const char* const kLastOptionTab = "LastOptionTab";
const char* const kPrimaryColor = "TouchscreenPrimaryColor";


}  // namespace

OptionWindow::OptionWindow(Frame* frame, Window* parent)
    : Window(frame, parent, String("Preset")), plugin_(Dialog::OptionTab::pluginOfFrame(frame)) {
  backgroundBox_ = new Box(frame, this, String("Background Box"), false, LayoutAlwaysSaved,
                           checked_value<unsigned int>(), checked_value<Rect>(), checked_value<String>(kPrimaryColor));
  // The box is a faint tint: an effective alpha of 255 gives 25. The clamp matters below 230,
  // where the difference is negative and the cast would wrap it: 200 would give 226, nearly
  // opaque, instead of 0.
  backgroundBox_->setGroupAlpha(static_cast<unsigned char>(std::max(0, int(getEffectiveAlpha()) - 230)));

  dividerLine_ = new Line(frame, this, String("Tab Divider Line"), LayoutAlwaysSaved);
  dividerLine_->setProperty<unsigned int>("Color", getPaletteColor(String(kPrimaryColor)).value_or(0u));

  tabParent_ = new Window(frame, this, String("Tab Parent"));
  tabStack_ = new WindowStack(frame, this, String("Option Tab Stack"));

  closeButton_ = new SaffronDialogButton(frame, this, String("Close Button"), String("Close"));
  resetButton_ = new SaffronDialogButton(frame, this, String("Reset Button"), String("Reset"));
  helpButton_ = new SaffronDialogButton(frame, this, String("Help Button"), String("?"));
  closeButton_->clicked.connect(this, [this]() { closeRequested(); });
  resetButton_->clicked.connect(this, [this]() { onReset(); });
  helpButton_->clicked.connect(this, [this]() { onHelp(); });

  versionText_ = new Text(frame, this, String("Version Text"), getVersionText(), checked_value<unsigned int>(),
                          LayoutCodeMadeNoGeometry, checked_value<Point>(),
                          checked_value<unsigned int>(frame ? frame->getDefaultTextColor() : 0u),
                          checked_value<String>(), true);
  versionText_->setDynamicLayout(LayoutAlwaysSaved);
  versionText_->setEnabled(true);

  // Each page is added as soon as it is built: General, I/O, Levels, Sound
  // Field, Spectrogram, Spectrum.
  auto* general = new Dialog::OptionTab::VarnelGeneral(frame, this);
  general->checkForUpdatesRequested.connect(this, [this]() { updateCheckRequested(); });
  // The order of these calls fixes each page's index, and that index is what "LastOptionTab"
  // stores. Moving a page makes a stored number open a different one, and the number of calls has
  // to agree with kTabCount, which bounds the stored value below.
  addTab(general, 0);
  addTab(new Dialog::OptionTab::IO(frame, this), 1);
  addTab(new Dialog::OptionTab::Levels(frame, this), 2);
  addTab(new Dialog::OptionTab::Surround(frame, this), 3);
  addTab(new Dialog::OptionTab::Spectrogram(frame, this), 4);
  addTab(new Dialog::OptionTab::Spectrum(frame, this), 5);

  setLayoutName(String("Layout_OptionDialog"));
  loadLayout();
  // layoutChildren stretches the tab stack over the whole window, and the stack was created before
  // these buttons but filled after them. Raising them keeps them above the pages.
  for (Window* button : {static_cast<Window*>(closeButton_), static_cast<Window*>(resetButton_),
                         static_cast<Window*>(helpButton_)})
    button->raise();

  // A stored page out of range (a negative one reads as a large unsigned)
  // opens the first.
  const int stored = plugin_ ? plugin_->GetPreferences().GetInt(String(kLastOptionTab), 0) : 0;
  currentTab_ = static_cast<unsigned int>(stored) < kTabCount ? static_cast<unsigned int>(stored) : 0;
  // The start page is set directly, not through selectTab, which would return early for page 0 and
  // for another page would also rebuild the Tab order and write back the preference just read.
  tabStack_->setCurrentIndex(currentTab_);
  markSelectedHeader();
}

OptionWindow::~OptionWindow() = default;

String OptionWindow::getVersionText() const {
  return String("%1 %2").Arg(String(Dialog::OptionTab::kProductName)).Arg(plugin_ ? plugin_->GetVersionText(false)
                                                                                    : String());
}

// Appends one page with its header. The position comes from the current list sizes, so header and
// page have to be added together, once per call, for their indices to match.
void OptionWindow::addTab(Dialog::OptionTab::Base* tab, unsigned int) {
  tab->setFixedSize(kTabWidth, kTabHeight);
  auto* header = new SaffronProperTab(getFrame(), tabParent_, String("%1 Tab").Arg(tab->getTabName()),
                                      tab->getTabName(), SaffronProperTab::Standard, 0, false,
                                      checked_value<unsigned int>(0u));
  // The header is as wide as its measured caption plus the padding: a caption of 60 gives 90.
  header->setFixedWidth(Text::measureText(getFrame(), tab->getTabName(), checked_value<unsigned int>(0u)).width +
                        kHeaderPadding);
  // Headers overlap slightly: if the last one's right edge is 100, the next starts at 93. The
  // first starts at 0.
  const int x = headers_.empty() ? 0 : headers_.back()->getRect().right - kHeaderOverlap;
  header->setBounds(x, 0, header->getWidth(), header->getHeight());
  const Rect& parentRect = tabParent_->getRect();
  // The parent keeps its top left corner and grows with each header, ending 5 beyond the newest
  // one.
  tabParent_->setBounds(parentRect.left, parentRect.top, header->getRect().right + 5, header->getHeight());

  // Taken before the push_back, so the size is this header's own index. The lambda captures it by
  // value, which keeps it valid after this call returns.
  const unsigned int index = static_cast<unsigned int>(headers_.size());
  header->clicked.connect(this, [this, index]() { selectTab(index); });
  headers_.push_back(header);

  tabStack_->addWindow(tab, checked_value<unsigned int>(static_cast<unsigned int>(tabs_.size())));
  // The first page becomes the stack's current one and later pages start hidden, so one page shows
  // while the window is still being built.
  if (tabs_.empty())
    tabStack_->setCurrentIndex(0);
  else
    tab->hide();
  tabs_.push_back(tab);
  tab->helpRequested.connect(this, [this](const unsigned int& topic) { helpRequested(static_cast<int>(topic)); });
  markSelectedHeader();
}

// Sets the mark on every header, not just the two that change, so the result doesn't depend on
// which one was marked before.
void OptionWindow::markSelectedHeader() {
  for (size_t i = 0; i < headers_.size(); ++i) headers_[i]->setSelected(i == currentTab_);
}

void OptionWindow::selectTab(unsigned int index) {
  if (index >= tabs_.size() || index == currentTab_) return;
  // Has to change before the calls below: markSelectedHeader and appendFocusChain both read
  // currentTab_ and would otherwise work on the page being left.
  currentTab_ = index;
  tabStack_->setCurrentIndex(index);
  markSelectedHeader();
  // The Tab order contains the visible page's controls, so a chain built for the previous page
  // would lead the focus to hidden ones.
  if (getFrame()) {
    std::vector<Window*> chain;
    appendFocusChain(chain);
    getFrame()->setTabOrder(chain);
  }
  if (plugin_) plugin_->GetPreferences().SetInt(String(kLastOptionTab), static_cast<int>(index));
}

// Pages other than the visible one keep their values. The refresh is requested after the reset, so
// that the editor is redrawn from the defaults.
void OptionWindow::onReset() {
  if (tabs_.empty()) return;
  tabs_[currentTab_]->resetToDefaults();
  if (plugin_) plugin_->RequestEditorRefresh();
}

void OptionWindow::onHelp() {
  if (tabs_.empty()) return;
  helpRequested(static_cast<int>(tabs_[currentTab_]->getHelpId()));
}

void OptionWindow::layoutChildren() { tabStack_->setBounds(0, 0, getWidth(), getHeight()); }

// Adds to the end of the caller's chain without clearing it, so selectTab starts from an empty
// vector.
void OptionWindow::appendFocusChain(std::vector<Window*>& chain) {
  if (tabs_.empty()) return;
  chain.push_back(closeButton_);
  for (SaffronProperTab* header : headers_) chain.push_back(header);
  tabs_[currentTab_]->appendFocusChain(chain);
  chain.push_back(helpButton_);
  chain.push_back(resetButton_);
}

}  // namespace UI
