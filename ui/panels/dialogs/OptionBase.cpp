#include "ui/panels/dialogs/OptionBase.h"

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
    : Base(frame, parent, String("Option"), String(), style), config(config) {}

OptionBase::~OptionBase() = default;

void OptionBase::init() {
  addStyledProperty<float>(kTabBorderWidth, Util::PropertyTypeName::Float(), tabBorderWidth);
  tabBorderWidth = getProperty<float>(kTabBorderWidth).value_or(tabBorderWidth);
  getPropertyChangedSignal(kTabBorderWidth).connect(this, [this]() {
    applyTabBorderWidth(getProperty<float>(kTabBorderWidth).value_or(tabBorderWidth));
  });

  tabParent = new Window(m_pFrame, this, String("Tab Parent"));
  tabParent->setDynamicLayout(LayoutFactoryMade);
  addFadeRoot(tabParent);
  tabStack = new WindowStack(m_pFrame, this, String("Option Tab Stack"));

  okButton = createButton(m_pFrame, this, String("OK Button"), String("OK"));
  cancelButton = createButton(m_pFrame, this, String("Cancel Button"), String("Cancel"));
  resetButton = createButton(m_pFrame, this, String("Reset Button"), String("Reset"));
  helpButton = createButton(m_pFrame, this, String("Help Button"), String("?"));
  if (okButton) okButton->clicked.connect(this, [this]() { accept(); });
  if (cancelButton) cancelButton->clicked.connect(this, [this]() { cancel(); });
  if (resetButton)
    resetButton->clicked.connect(this, [this]() {
      if (OptionTab::Base* tab = getTab(currentTab)) tab->resetToDefaults();
    });
  if (helpButton)
    helpButton->clicked.connect(this, [this]() {
      if (OptionTab::Base* tab = getTab(currentTab)) helpRequested(tab->helpId);
    });

  versionText = new Text(m_pFrame, this, String("Version Text"), versionLine(getVersionText(false)),
                         checked_value<unsigned int>(), LayoutCodeMadeNoGeometry, checked_value<Point>(), checked_value<unsigned int>(),
                         checked_value<String>(), true);
  versionText->setDynamicLayout(LayoutFactoryMade);
  versionText->setEnabled(true);

  createOptionTabs();
  onTabsCreated();

  for (OptionTab::Base* tab : tabs) {
    std::vector<Window*> animated;
    tab->collectAnimatedWindows(animated);
    for (Window* w : animated)
      if (w) addFadeRoot(w);
  }
  for (OptionTab::Base* tab : tabs)
    for (const OptionTab::ParamRef& ref : tab->getParams())
      std::visit(
          [this](auto* param) {
            if (param) param->valueChanged.connect(this, [this](const auto&) { modified = true; });
          },
          ref);

  setLayoutName(String(kLayoutName));
  loadLayout();
  for (Window* w : {static_cast<Window*>(cancelButton), static_cast<Window*>(resetButton),
                    static_cast<Window*>(helpButton)})
    if (w) w->raise();

  const int last = config ? config->GetInt(String(kLastOptionTab), 0) : 0;
  currentTab = last >= 0 && static_cast<unsigned int>(last) < tabs.size() ? static_cast<unsigned int>(last) : 0u;
  tabStack->setCurrentIndex(currentTab);
  updateHeaderSelection();

  onInitialized();
}

int OptionBase::tabHeaderWidth(const String& tabName) const {
  const double w = static_cast<double>(Text::measureText(m_pFrame, tabName, checked_value<unsigned int>()).width) +
                   static_cast<double>(tabBorderWidth);
  return static_cast<int>(w < 0 ? w - 0.5 : w + 0.5);
}

void OptionBase::applyTabBorderWidth(float width) {
  tabBorderWidth = width;
  for (size_t i = 0; i < tabHeaders.size(); ++i) tabHeaders[i]->setFixedWidth(tabHeaderWidth(tabs[i]->tabName));
}

void OptionBase::addTab(OptionTab::Base* tab, unsigned int, checked_value<Size> size, bool noHeaderSizing) {
  if (!tab || !tabStack) return;
  const Size pageSize = size.value_or(Size(kDefaultTabWidth, kDefaultTabHeight));
  tab->setFixedSize(pageSize.width, pageSize.height);

  Tab* header = createTabHeader(m_pFrame, tabParent, String("%1 Tab").Arg(tab->tabName), tab->tabName);
  const unsigned int n = static_cast<unsigned int>(tabHeaders.size());
  if (header && !noHeaderSizing) {
    header->setFixedWidth(tabHeaderWidth(tab->tabName));
    const int x = tabHeaders.empty() ? 0 : tabHeaders.back()->getRect().right - kHeaderOverlap;
    header->setBounds(x, 0, header->getWidth(), header->getHeight());
    const Rect& r = tabParent->getRect();
    tabParent->setBounds(r.left, r.top, header->getRect().right + 5, header->getHeight());
  }
  if (header) header->clicked.connect(this, [this, n]() { selectTab(n); });
  tabHeaders.push_back(header);

  tabStack->addWindow(tab, checked_value<unsigned int>(static_cast<unsigned int>(tabs.size())));
  tabs.push_back(tab);

  tab->helpRequested.connect(this, [this](unsigned int id) { helpRequested(id); });
  addFadeRoot(tab);
  updateHeaderSelection();
}

void OptionBase::updateHeaderSelection() {
  for (size_t i = 0; i < tabHeaders.size(); ++i)
    if (tabHeaders[i]) tabHeaders[i]->setSelected(i == currentTab);
}

void OptionBase::selectTab(unsigned int index) {
  if (index >= tabs.size() || index == currentTab) return;
  currentTab = index;
  tabStack->setCurrentIndex(index);
  updateHeaderSelection();
  if (m_pFrame) {
    std::vector<Window*> order;
    collectTabOrder(order);
    m_pFrame->setTabOrder(order);
  }
  if (config) config->SetInt(String(kLastOptionTab), static_cast<int>(index));
}

void OptionBase::showTab(checked_value<unsigned int> index) {
  if (index.valid()) selectTab(index.get());
  present();
}

void OptionBase::layoutChildren() {
  if (tabStack) tabStack->setBounds(0, 0, getWidth(), getHeight());
  Base::layoutChildren();
}

void OptionBase::collectTabOrder(std::vector<Window*>& order) {
  if (tabs.empty()) return;
  auto add = [&order](Window* w) {
    if (w) order.push_back(w);
  };
  add(okButton);
  add(cancelButton);
  for (Tab* header : tabHeaders) add(header);
  if (OptionTab::Base* tab = getTab(currentTab)) tab->appendFocusChain(order);
  add(helpButton);
  add(resetButton);
}

bool OptionBase::onModalKeyDown(unsigned key, unsigned modifiers, bool isRepeat) {
  const unsigned int count = static_cast<unsigned int>(tabs.size());
  if (count > 0 && (modifiers & EventFlagCommand)) {
    if (key == KEY_PAGEDOWN) {
      selectTab((currentTab + 1) % count);
      return true;
    }
    if (key == KEY_PAGEUP) {
      selectTab((currentTab + count - 1) % count);
      return true;
    }
  }
  return Base::onModalKeyDown(key, modifiers, isRepeat);
}

void OptionBase::hideStarting() {
  if (OptionTab::Base* tab = getTab(currentTab); tab && getState() != FullyHidden) tab->onDialogHideStarted();
}

void OptionBase::accept() {
  hideStarting();
  Base::accept();
  if (modified) optionsChanged();
  modified = false;
}

void OptionBase::cancel() {
  for (OptionTab::Base* tab : tabs) tab->restoreSnapshot();
  hideStarting();
  Base::accept();
  modified = false;
}

void OptionBase::willPresent() {
  if (OptionTab::Base* tab = getTab(currentTab)) tab->onDialogShowStarted();
}

void OptionBase::didPresent() {
  for (OptionTab::Base* tab : tabs) tab->saveSnapshot();
}

void OptionBase::didDismiss() {
  for (OptionTab::Base* tab : tabs) tab->onDialogHidden();
}

void OptionBase::onInitialized() {}
void OptionBase::onTabsCreated() {}
void OptionBase::createOptionTabs() {}

}  // namespace Dialog
}  // namespace UI
