#pragma once

#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "Vodove/Hosting/PluginID.h"
#include "Vodove/Hosting/PluginGrouping.h"
#include "ui/core/Window.h"

namespace UI {

class DIBits;
class SaffronMultiListBox;

// The hosted plug-ins of the add-module panel in two columns: manufacturers
// on the left, the selected manufacturer's plug-ins on the right. Pending
// plug-ins show greyed with " [Scanning]", unusable ones not at all. The
// groups and the manufacturer rows stay one to one, as do a shown group's
// records and its plug-in rows.
class AddModulePluginList : public Window {
 public:
  // One manufacturer's plug-ins; an empty name for the group without one.
  struct Group {
    String name;
    std::vector<Vodove::PluginInfo> records;
  };

  AddModulePluginList(Frame* frame, Window* parent, const String& name);
  ~AddModulePluginList() override;

  // Records sorted by name (byte-wise); replaces the whole content.
  void setPlugins(const std::vector<Vodove::PluginInfo>& records);
  // Applies one changed record, matched by identifier.
  void updatePlugin(const Vodove::PluginInfo& record);
  void setChainFull(bool full);
  bool isChainFull() const { return m_bChainFull; }

  // A double-click on an enabled plug-in row.
  Signal<Vodove::PluginID>& pluginChosen();

  SaffronMultiListBox* getMultiListBox() const { return m_pList; }
  const std::vector<Group>& getGroups() const { return m_groups; }

  static constexpr unsigned kManufacturerColumn = 0;
  static constexpr unsigned kPluginColumn = 1;

 private:
  void showGroup(const checked_value<unsigned int>& group);
  void updatePluginRow(unsigned group, unsigned row);
  void removeUnusablePlugins();
  void ensureGroupSelection();
  void choose(unsigned row);
  void setManufacturerIcon(const String& image);
  void setPluginIcon(const String& image);

  std::unique_ptr<Signal<Vodove::PluginID>> m_pluginChosen;
  SaffronMultiListBox* m_pList = nullptr;
  std::vector<Group> m_groups;
  std::shared_ptr<DIBits> m_manufacturerIcon;
  std::shared_ptr<DIBits> m_pluginIcon;
  bool m_bChainFull = false;
};

}  // namespace UI
