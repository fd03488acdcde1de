#include "ui/panels/dialogs/OptionBase.h"

#include <algorithm>
#include <cmath>

#include "TsBase/Util/CheckedMath.h"
#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/PropertyTypes.h"
#include "controller/Param.h"
#include "ui/core/Frame.h"
#include "ui/core/KeyCodes.h"
#include "ui/widgets/Tab.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/WindowStack.h"
#include "ui/widgets/controls/PushButton.h"

namespace UI {
namespace Dialog {

namespace {
const char* const kTabBorderWidth = "Tab Border Width";
const char* const kLastOptionTab = "LastOptionTab";
const char* const kLayoutName = "Layout_OptionDialog";

// The version text's lines on the one line the label draws, blank lines
// dropped.
String versionLine(const String& text) {
  std::vector<String> lines;
  for (const String& line : text.Split('\n')) {
    const String trimmed = line.Trimmed();
    if (!trimmed.IsEmpty()) lines.push_back(trimmed);
  }
  return String::Join(String(", "), lines);
}
}  // namespace

OptionBase::OptionBase(Frame* frame, Window* parent, Util::ConfigFile* config, int style)
    : Base(frame, parent, String("Option"), String(), style), config_(config) {}

OptionBase::~OptionBase() = default;

void OptionBase::init() {
  addStyledProperty<float>(kTabBorderWidth, Util::PropertyTypeName::Float(), tabBorderWidth_);
  tabBorderWidth_ = getProperty<float>(kTabBorderWidth).value_or(tabBorderWidth_);
  getPropertyChangedSignal(kTabBorderWidth).connect(this, [this]() {
    applyTabBorderWidth(getProperty<float>(kTabBorderWidth).value_or(tabBorderWidth_));
  });

  tabParent_ = new Window(m_pFrame, this, String("Tab Parent"));
  tabParent_->setDynamicLayout(LayoutFactoryMade);
  addFadeRoot(tabParent_);
  tabStack_ = new WindowStack(m_pFrame, this, String("Option Tab Stack"));

  okButton_ = createButton(m_pFrame, this, String("OK Button"), String("OK"));
  cancelButton_ = createButton(m_pFrame, this, String("Cancel Button"), String("Cancel"));
  resetButton_ = createButton(m_pFrame, this, String("Reset Button"), String("Reset"));
  helpButton_ = createButton(m_pFrame, this, String("Help Button"), String("?"));
  if (okButton_) okButton_->clicked.connect(this, [this]() { accept(); });
  if (cancelButton_) cancelButton_->clicked.connect(this, [this]() { cancel(); });
  if (resetButton_)
    resetButton_->clicked.connect(this, [this]() {
      if (OptionTab::Base* tab = getTab(currentTab_)) tab->resetToDefaults();
    });
  if (helpButton_)
    helpButton_->clicked.connect(this, [this]() {
      if (OptionTab::Base* tab = getTab(currentTab_)) helpRequested(tab->helpId);
    });

  versionText_ = new Text(m_pFrame, this, String("Version Text"), versionLine(getVersionText(false)),
                         checked_value<unsigned int>(), LayoutCodeMadeNoGeometry, checked_value<Point>(), checked_value<unsigned int>(),
                         checked_value<String>(), true);
  versionText_->setDynamicLayout(LayoutFactoryMade);
  versionText_->setEnabled(true);

  createOptionTabs();
  onTabsCreated();

  for (OptionTab::Base* tab : tabs_) {
    std::vector<Window*> animated;
    tab->collectAnimatedWindows(animated);
    for (Window* w : animated)
      if (w) addFadeRoot(w);
  }
  for (OptionTab::Base* tab : tabs_)
    for (const OptionTab::ParamRef& ref : tab->getParams())
      std::visit(
          [this](auto* param) {
            if (param) param->valueChanged.connect(this, [this](const auto&) { modified_ = true; });
          },
          ref);

  setLayoutName(String(kLayoutName));
  loadLayout();
  fitTabHeaders();
  for (Window* w : {static_cast<Window*>(cancelButton_), static_cast<Window*>(resetButton_),
                    static_cast<Window*>(helpButton_)})
    if (w) w->raise();

  const int last = config_ ? config_->GetInt(String(kLastOptionTab), 0) : 0;
  currentTab_ = last >= 0 && static_cast<unsigned int>(last) < tabs_.size() ? static_cast<unsigned int>(last) : 0u;
  tabStack_->setCurrentIndex(currentTab_);
  updateHeaderSelection();

  onInitialized();
}

namespace {
int headerWidth(Frame* frame, const String& tabName, float border) {
  const double w = static_cast<double>(Text::measureText(frame, tabName, checked_value<unsigned int>()).width) +
                   static_cast<double>(border);
  return Util::saturatingRound<int>(w);
}
}  // namespace

int OptionBase::tabHeaderWidth(const String& tabName) const { return headerWidth(m_pFrame, tabName, tabBorderWidth_); }

void OptionBase::applyTabBorderWidth(float width) {
  tabBorderWidth_ = width;
  fitTabHeaders();
}

void OptionBase::fitTabHeaders() {
  const int gap = tabHeaderGap;
  if (!tabParent_) return;
  float border = std::isfinite(tabBorderWidth_) ? tabBorderWidth_ : 0.0f;
  // Row width at border b: the names' widths, n borders and the gaps.
  long long names = 0, count = 0;
  for (size_t i = 0; i < tabHeaders_.size() && i < tabs_.size(); ++i)
    if (tabHeaders_[i]) {
      names += Text::measureText(m_pFrame, tabs_[i]->tabName, checked_value<unsigned int>()).width;
      ++count;
    }
  if (count > 0) {
    const long long room = static_cast<long long>(tabParent_->getWidth()) - static_cast<long long>(gap) * (count - 1);
    const long long atBorder = names + count * Util::saturatingRound<long long>(static_cast<double>(border));
    if (atBorder > room) {
      const long long fitted = (room - names) / count;
      border = static_cast<float>(std::max<long long>(kMinTabBorder, fitted));
    }
  }
  int x = 0;
  for (size_t i = 0; i < tabHeaders_.size() && i < tabs_.size(); ++i) {
    Tab* header = tabHeaders_[i];
    if (!header) continue;
    header->setFixedWidth(headerWidth(m_pFrame, tabs_[i]->tabName, border));
    header->setBounds(x, header->getRect().top, header->getWidth(), header->getHeight());
    x = header->getRect().right + 1 + gap;
  }
}

void OptionBase::addTab(OptionTab::Base* tab, unsigned int, checked_value<Size> size, bool noHeaderSizing) {
  if (!tab || !tabStack_) return;
  const Size pageSize = size.value_or(Size(kDefaultTabWidth, kDefaultTabHeight));
  tab->setFixedSize(pageSize.width, pageSize.height);

  Tab* header = createTabHeader(m_pFrame, tabParent_, String("%1 Tab").Arg(tab->tabName), tab->tabName);
  const unsigned int n = static_cast<unsigned int>(tabHeaders_.size());
  if (header && !noHeaderSizing) {
    header->setFixedWidth(tabHeaderWidth(tab->tabName));
    const int x = tabHeaders_.empty() ? 0 : tabHeaders_.back()->getRect().right - kHeaderOverlap;
    header->setBounds(x, 0, header->getWidth(), header->getHeight());
    const Rect& r = tabParent_->getRect();
    tabParent_->setBounds(r.left, r.top, header->getRect().right + 5, header->getHeight());
  }
  if (header) header->clicked.connect(this, [this, n]() { selectTab(n); });
  tabHeaders_.push_back(header);

  tabStack_->addWindow(tab, checked_value<unsigned int>(static_cast<unsigned int>(tabs_.size())));
  tabs_.push_back(tab);

  tab->helpRequested.connect(this, [this](unsigned int id) { helpRequested(id); });
  addFadeRoot(tab);
  updateHeaderSelection();
}

void OptionBase::updateHeaderSelection() {
  for (size_t i = 0; i < tabHeaders_.size(); ++i)
    if (tabHeaders_[i]) tabHeaders_[i]->setSelected(i == currentTab_);
}

void OptionBase::selectTab(unsigned int index) {
  if (index >= tabs_.size() || index == currentTab_) return;
  currentTab_ = index;
  tabStack_->setCurrentIndex(index);
  updateHeaderSelection();
  if (m_pFrame) {
    std::vector<Window*> order;
    collectTabOrder(order);
    m_pFrame->setTabOrder(order);
  }
  if (config_) config_->SetInt(String(kLastOptionTab), static_cast<int>(index));
}

void OptionBase::showTab(checked_value<unsigned int> index) {
  if (index.valid()) selectTab(index.get());
  present();
}

void OptionBase::layoutChildren() {
  if (tabStack_) tabStack_->setBounds(0, 0, getWidth(), getHeight());
  Base::layoutChildren();
  // The layout may have given the tab row another width.
  fitTabHeaders();
}

void OptionBase::collectTabOrder(std::vector<Window*>& order) {
  if (tabs_.empty()) return;
  auto add = [&order](Window* w) {
    if (w) order.push_back(w);
  };
  add(okButton_);
  add(cancelButton_);
  for (Tab* header : tabHeaders_) add(header);
  if (OptionTab::Base* tab = getTab(currentTab_)) tab->appendFocusChain(order);
  add(helpButton_);
  add(resetButton_);
}

bool OptionBase::onModalKeyDown(unsigned key, unsigned modifiers, bool isRepeat) {
  const unsigned int count = static_cast<unsigned int>(tabs_.size());
  if (count > 0 && (modifiers & EventFlagCommand)) {
    if (key == KEY_PAGEDOWN) {
      selectTab((currentTab_ + 1) % count);
      return true;
    }
    if (key == KEY_PAGEUP) {
      selectTab((currentTab_ + count - 1) % count);
      return true;
    }
  }
  return Base::onModalKeyDown(key, modifiers, isRepeat);
}

void OptionBase::hideStarting() {
  if (OptionTab::Base* tab = getTab(currentTab_); tab && getState() != FullyHidden) tab->onDialogHideStarted();
}

void OptionBase::accept() {
  hideStarting();
  Base::accept();
  if (modified_) optionsChanged();
  modified_ = false;
}

void OptionBase::cancel() {
  for (OptionTab::Base* tab : tabs_) tab->restoreSnapshot();
  hideStarting();
  Base::accept();
  modified_ = false;
}

void OptionBase::willPresent() {
  if (OptionTab::Base* tab = getTab(currentTab_)) tab->onDialogShowStarted();
}

void OptionBase::didPresent() {
  for (OptionTab::Base* tab : tabs_) tab->saveSnapshot();
}

void OptionBase::didDismiss() {
  for (OptionTab::Base* tab : tabs_) tab->onDialogHidden();
}

void OptionBase::onInitialized() {}
void OptionBase::onTabsCreated() {}
void OptionBase::createOptionTabs() {}

}  // namespace Dialog
}  // namespace UI
