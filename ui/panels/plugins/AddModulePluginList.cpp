#include "ui/panels/plugins/AddModulePluginList.h"

#include "TsBase/Util/PropertyTypes.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/widgets/controls/ListBox.h"
#include "ui/widgets/product/TavroListBox.h"
#include "ui/widgets/saffron/SaffronMultiListBox.h"

namespace UI {

namespace {

const char kManufacturerBits[] = "Bits Manufacturer";
const char kPluginBits[] = "Bits Plugin";

bool shown(const Vodove::PluginInfo& r) { return r.state == Vodove::PluginInfo::NotScanned || r.isUsable(); }

std::shared_ptr<DIBits> imageNamed(const String& name) {
  return name.IsEmpty() ? std::shared_ptr<DIBits>() : loadEmbeddedImage(name);
}

}  // namespace

AddModulePluginList::AddModulePluginList(Frame* frame, Window* parent, const String& name)
    : Window(frame, parent, name) {
  addStyleClass("AddModulePluginList");
  m_pList = new SaffronMultiListBox(
      frame, this, "Plugin MulitListBox", 0, [](Frame* f, Window* p, const String& column) -> ListBox* {
        return new TavroListBox(f, p, column, true, checked_value<unsigned int>(), checked_value<unsigned int>(),
                                checked_value<unsigned int>(), checked_value<unsigned int>(), TavroListBox::Normal);
      });
  ListBox* manufacturers = m_pList->AddColumn(String("Manufacturer Column"));
  ListBox* plugins = m_pList->AddColumn(String("Plugin Column"));

  addStyledProperty<String>(kManufacturerBits, Util::PropertyTypeName::Image(), String(""));
  addStyledProperty<String>(kPluginBits, Util::PropertyTypeName::Image(), String(""));
  getPropertyChangedSignal(kManufacturerBits).connect(this, [this]() {
    setManufacturerIcon(getProperty<String>(kManufacturerBits).value_or(String("")));
  });
  getPropertyChangedSignal(kPluginBits).connect(this, [this]() {
    setPluginIcon(getProperty<String>(kPluginBits).value_or(String("")));
  });

  setDynamicLayout(LayoutFactoryMade);
  m_pList->setDynamicLayout(LayoutFactoryMade);

  manufacturers->selectionChanged.connect(this, [this](const checked_value<unsigned int>& row) { showGroup(row); });
  plugins->itemDoubleClicked.connect(this, [this](unsigned int row) { choose(row); });
}

AddModulePluginList::~AddModulePluginList() = default;

Signal<Vodove::PluginID>& AddModulePluginList::pluginChosen() {
  if (!m_pluginChosen) m_pluginChosen.reset(new Signal<Vodove::PluginID>());
  return *m_pluginChosen;
}

void AddModulePluginList::setPlugins(const std::vector<Vodove::PluginInfo>& records) {
  m_groups.clear();
  m_pList->clearColumn(kManufacturerColumn);
  m_pList->clearColumn(kPluginColumn);
  for (Vodove::PluginGroup& group : Vodove::groupPluginsByManufacturer(records))
    m_groups.push_back(Group{std::move(group.first), std::move(group.second)});
  removeUnusablePlugins();
  ListBox* manufacturers = m_pList->getColumn(kManufacturerColumn);
  for (Group& group : m_groups) {
    if (group.name.IsEmpty()) group.name = "Unknown";
    manufacturers->insertItem(group.name, m_manufacturerIcon, checked_value<unsigned int>());
  }
  if (!m_groups.empty()) showGroup(0u);
}

void AddModulePluginList::showGroup(const checked_value<unsigned int>& group) {
  if (!group.valid() || group.get() >= m_groups.size()) return;
  const unsigned g = group.get();
  ListBox* manufacturers = m_pList->getColumn(kManufacturerColumn);
  ListBox* plugins = m_pList->getColumn(kPluginColumn);
  if (!manufacturers->getItem(g)) {
    manufacturers->clearSelection();
    return;
  }
  if (manufacturers->getCurrentItem() != checked_value<unsigned int>(g))
    m_pList->selectItem(kManufacturerColumn, g, true);
  m_pList->clearColumn(kPluginColumn);
  for (const Vodove::PluginInfo& record : m_groups[g].records)
    plugins->insertItem(record.text, m_pluginIcon, checked_value<unsigned int>());
  for (unsigned n = 0; n < m_groups[g].records.size(); ++n) updatePluginRow(g, n);
}

void AddModulePluginList::updatePluginRow(unsigned group, unsigned row) {
  if (m_pList->getSelectedIndex(kManufacturerColumn) != checked_value<unsigned int>(group)) return;
  if (group >= m_groups.size() || row >= m_groups[group].records.size()) return;
  ListBoxItem* item = m_pList->getItem(kPluginColumn, row);
  if (!item) return;
  const Vodove::PluginInfo& record = m_groups[group].records[row];
  const String text = record.text + String(".%1").Arg(Vodove::PluginID::kindName(record.id.kind).ToLower());
  if (record.state == Vodove::PluginInfo::NotScanned) {
    item->setText(text + " [Scanning]");
    item->setItemEnabled(false);
  } else if (record.isUsable()) {
    item->setText(text);
    item->setItemEnabled(!m_bChainFull);
  } else {
    // Unusable records leave the group together with their rows
    // (removeUnusablePlugins).
    return;
  }
  item->invalidate();
}

void AddModulePluginList::removeUnusablePlugins() {
  const checked_value<unsigned int> selected = m_pList->getSelectedIndex(kManufacturerColumn);
  for (unsigned g = static_cast<unsigned>(m_groups.size()); g-- > 0;) {
    std::vector<Vodove::PluginInfo>& records = m_groups[g].records;
    for (unsigned n = static_cast<unsigned>(records.size()); n-- > 0;) {
      if (shown(records[n])) continue;
      records.erase(records.begin() + n);
      if (selected == checked_value<unsigned int>(g)) m_pList->removeItem(kPluginColumn, n);
    }
    if (records.empty()) {
      m_groups.erase(m_groups.begin() + g);
      m_pList->removeItem(kManufacturerColumn, g);
    }
  }
}

void AddModulePluginList::updatePlugin(const Vodove::PluginInfo& record) {
  for (unsigned g = 0; g < m_groups.size(); ++g)
    for (unsigned n = 0; n < m_groups[g].records.size(); ++n) {
      Vodove::PluginInfo& mine = m_groups[g].records[n];
      if (mine.id != record.id) continue;
      mine = record;
      updatePluginRow(g, n);
    }
  removeUnusablePlugins();
  ensureGroupSelection();
}

void AddModulePluginList::ensureGroupSelection() {
  const checked_value<unsigned int> selected = m_pList->getSelectedIndex(kManufacturerColumn);
  if (selected.valid() && m_pList->getItem(kManufacturerColumn, selected.get())) return;
  if (m_pList->getItemCount(kManufacturerColumn) == 0) {
    m_pList->clearSelection(kManufacturerColumn);
    m_pList->clearColumn(kPluginColumn);
    return;
  }
  showGroup(0u);
}

void AddModulePluginList::setChainFull(bool full) {
  if (full == m_bChainFull) return;
  m_bChainFull = full;
  showGroup(m_pList->getSelectedIndex(kManufacturerColumn));
}

void AddModulePluginList::choose(unsigned row) {
  const checked_value<unsigned int> group = m_pList->getSelectedIndex(kManufacturerColumn);
  if (!group.valid() || group.get() >= m_groups.size() || row >= m_groups[group.get()].records.size()) return;
  ListBoxItem* item = m_pList->getItem(kPluginColumn, row);
  if (!item || !item->isEnabled()) return;
  // Copied: a handler may replace the content.
  const Vodove::PluginID id = m_groups[group.get()].records[row].id;
  if (m_pluginChosen) (*m_pluginChosen)(id);
}

void AddModulePluginList::setManufacturerIcon(const String& image) {
  m_manufacturerIcon = imageNamed(image);
  const unsigned count = m_pList->getItemCount(kManufacturerColumn);
  for (unsigned i = 0; i < count; ++i) m_pList->getItem(kManufacturerColumn, i)->setIcon(m_manufacturerIcon);
  m_pList->invalidate();
}

void AddModulePluginList::setPluginIcon(const String& image) {
  m_pluginIcon = imageNamed(image);
  const unsigned count = m_pList->getItemCount(kPluginColumn);
  for (unsigned i = 0; i < count; ++i) m_pList->getItem(kPluginColumn, i)->setIcon(m_pluginIcon);
  m_pList->invalidate();
}

}  // namespace UI
