/*
 * Drives the two-column plug-in list with hand-made records and checks the rows, the selection and
 * the plug-in ids it emits. A test fills the list with setPlugins, which replaces everything, or
 * changes one record with updatePlugin, which finds it by id. It then reads the columns back as
 * texts and enabled flags, and sends mouse events to row centres. Ids from pluginChosen gather in
 * one vector that lasts for the whole test, so later checks see earlier choices too.
 */
#include <string>
#include <vector>

#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "ui/core/Frame.h"
#include "ui/graphics/DIBits.h"
#include "ui/panels/plugins/AddModulePluginList.h"
#include "ui/widgets/controls/ListBox.h"
#include "ui/widgets/product/TavroListBox.h"
#include "ui/widgets/saffron/SaffronMultiListBox.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::AddModulePluginList;
using UI::ListBox;
using UI::ListBoxItem;
using Vodove::PluginID;
using Vodove::PluginInfo;
using Texts = std::vector<std::string>;

const char kIcon[] = "UI/png/Icons/IconCrossover.png";

// The number goes into both the path and the id, so two calls with the same number name the same
// plug-in even when state or name differ. For example, number 2 gives "/vst/2.so" with id number
// 2.
PluginInfo vst(const char* name, int state, int number) {
  return PluginInfo(state, PluginID::makeVST(String("/vst/%1.so").Arg(number), number), String(name));
}

// The list in a 400 x 300 area, its columns side by side, and the
// identifiers that it emits.
class PluginList : public widget_test::WidgetFixture {
 protected:
  PluginList() {
    useTestFonts();
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    list = new AddModulePluginList(frame, root, "PluginsList");
    // Clicks are aimed at row rectangles, so the list and its columns get fixed bounds here
    // instead of relying on a layout file.
    list->setBounds(0, 0, 400, 300);
    list->getMultiListBox()->setBounds(0, 0, 400, 300);
    column(0)->setBounds(0, 0, 200, 300);
    column(1)->setBounds(200, 0, 200, 300);
    list->pluginChosen().connect(list, [this](PluginID id) { chosen.push_back(id); });
  }

  ListBox* column(unsigned c) const { return list->getMultiListBox()->getColumn(c); }
  Texts texts(unsigned c) const {
    Texts out;
    for (const String& t : column(c)->getItemTexts()) out.push_back(t.StdString());
    return out;
  }
  Texts manufacturers() const { return texts(0); }
  Texts plugins() const { return texts(1); }
  // One flag for each plug-in row, in row order; the manufacturer column is not looked at.
  std::vector<bool> enabled() const {
    std::vector<bool> out;
    for (unsigned i = 0; i < column(1)->getItemCount(); ++i) out.push_back(column(1)->getItem(i)->isEnabled());
    return out;
  }
  // The value is invalid when no manufacturer is selected, so callers test valid() before they use
  // it as an index into the groups.
  checked_value<unsigned int> selectedGroup() const { return column(0)->getCurrentItem(); }

  // The user's clicks, through the frame.
  UI::Point centreOf(unsigned c, unsigned row) const {
    const ListBoxItem* item = column(c)->getItem(row);
    if (!item) {
      // A missing row is reported as a failure, and the point returned lies outside the list, so
      // the click that follows cannot land on another row by accident.
      ADD_FAILURE() << "no row " << row << " in column " << c;
      return UI::Point(-10, -10);
    }
    const UI::Rect r = item->getFrameRect();
    return UI::Point((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  void click(unsigned c, unsigned row) {
    const UI::Point p = centreOf(c, row);
    mouse(UI::MouseLeftDown, p.x, p.y);
    mouse(UI::MouseLeftUp, p.x, p.y);
  }
  // Sends the whole sequence a user makes: press, release, double-click, release. The centre is
  // worked out again after the first click, so the second half aims at where the row is then.
  void doubleClick(unsigned row) {
    click(1, row);
    const UI::Point p = centreOf(1, row);
    mouse(UI::MouseLeftDoubleClick, p.x, p.y);
    mouse(UI::MouseLeftUp, p.x, p.y);
  }

  // Groups and manufacturer rows, and the shown group's records and plug-in
  // rows, correspond one to one.
  ::testing::AssertionResult oneToOne() const {
    // The sizes are compared before the texts, so the index loops below stay within both the
    // groups and the rows. The first mismatch ends the check with a message that says where it is.
    const auto& groups = list->getGroups();
    if (groups.size() != column(0)->getItemCount())
      return ::testing::AssertionFailure() << groups.size() << " groups, " << column(0)->getItemCount() << " rows";
    for (unsigned g = 0; g < groups.size(); ++g)
      if (column(0)->getItemText(g) != groups[g].name)
        return ::testing::AssertionFailure() << "row " << g << " reads " << column(0)->getItemText(g).CStr();
    // With nothing selected there is no group to compare with, so the only correct plug-in column
    // is an empty one.
    if (!selectedGroup().valid()) {
      if (column(1)->getItemCount() != 0) return ::testing::AssertionFailure() << "plug-ins without a manufacturer";
      return ::testing::AssertionSuccess();
    }
    const auto& records = groups[selectedGroup().get()].records;
    if (records.size() != column(1)->getItemCount())
      return ::testing::AssertionFailure() << records.size() << " records, " << column(1)->getItemCount() << " rows";
    // Only the start is compared because a row adds a suffix to the record's text: "Comp" is shown
    // as "Comp.vst" or "Comp.vst [Scanning]".
    for (unsigned n = 0; n < records.size(); ++n)
      if (!column(1)->getItemText(n).StartsWith(records[n].text))
        return ::testing::AssertionFailure() << "plug-in row " << n << " reads " << column(1)->getItemText(n).CStr();
    return ::testing::AssertionSuccess();
  }

  AddModulePluginList* list = nullptr;
  // Grows in the order of the choices and is not cleared between steps, which is why longer tests
  // look at back().
  std::vector<PluginID> chosen;
};

TEST_F(PluginList, IsBuiltEmptyWithItsTwoNamedColumns) {
  UI::SaffronMultiListBox* box = list->getMultiListBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->getName(), String("Plugin MulitListBox"));
  EXPECT_EQ(box->getParent(), list);
  ASSERT_EQ(box->getColumnCount(), 2u);
  EXPECT_EQ(column(0)->getName(), String("Manufacturer Column"));
  EXPECT_EQ(column(1)->getName(), String("Plugin Column"));
  for (unsigned c = 0; c < 2; ++c) EXPECT_NE(dynamic_cast<UI::TavroListBox*>(column(c)), nullptr) << c;
  EXPECT_EQ(list->getDynamicLayout(), UI::Window::LayoutFactoryMade);
  EXPECT_EQ(box->getDynamicLayout(), UI::Window::LayoutFactoryMade);
  EXPECT_TRUE(manufacturers().empty());
  EXPECT_TRUE(plugins().empty());
  EXPECT_FALSE(selectedGroup().valid());
  EXPECT_FALSE(list->isChainFull());
}

TEST_F(PluginList, ShowsManufacturersAndTheFirstOnesPlugins) {
  // A first word shared by several records names a group, so the lone Zeta Verb falls under
  // "Unknown". State 2 gives a row here, while 1, 3 and 7 give none.
  list->setPlugins({vst("Acme Comp", 2, 1), vst("Acme EQ", 2, 2), vst("Beta Gone", 1, 3), vst("Beta Lost", 3, 4),
                    vst("Gamma One", 2, 5), vst("Gamma Two", 7, 6), vst("Zeta Verb", 2, 7)});
  // Beta's records are unusable: no row. Gamma keeps one shown record as a group.
  EXPECT_EQ(manufacturers(), (Texts{"Acme", "Gamma", "Unknown"}));
  // Nothing has been clicked yet: filling the list selects the first manufacturer by itself.
  EXPECT_EQ(selectedGroup(), checked_value<unsigned int>(0u));
  EXPECT_EQ(plugins(), (Texts{"Acme Comp.vst", "Acme EQ.vst"}));
  EXPECT_TRUE(oneToOne());

  click(0, 2);
  EXPECT_EQ(selectedGroup(), checked_value<unsigned int>(2u));
  EXPECT_EQ(plugins(), Texts{"Zeta Verb.vst"});
  click(0, 1);
  EXPECT_EQ(plugins(), Texts{"Gamma One.vst"});
  EXPECT_TRUE(oneToOne());

  // A new set replaces the old one and shows its first manufacturer.
  list->setPlugins(
      {PluginInfo(2, PluginID::makeAU(1, 2, 3), "Acme: Comp"), PluginInfo(2, PluginID::makeAU(1, 2, 4), "Acme: EQ")});
  // The colon after the shared first word is left out of the manufacturer's name but stays in the
  // plug-in rows.
  EXPECT_EQ(manufacturers(), Texts{"Acme"});
  EXPECT_EQ(plugins(), (Texts{"Acme: Comp.au", "Acme: EQ.au"}));
  EXPECT_EQ(selectedGroup(), checked_value<unsigned int>(0u));

  list->setPlugins({});
  EXPECT_TRUE(manufacturers().empty());
  EXPECT_TRUE(plugins().empty());
  EXPECT_FALSE(selectedGroup().valid());
  // Rows beyond the groups are ignored.
  column(0)->selectionChanged(checked_value<unsigned int>(5u));
  EXPECT_TRUE(plugins().empty());
}

TEST_F(PluginList, RowTextsAndStatesFollowTheRecords) {
  struct Case {
    PluginInfo record;
    const char* text;
    bool enabled;
  };
  std::array<uint8_t, 16> dx{};
  dx[3] = 1;
  // The suffix comes from the kind of id, with ".none" for a default id, and state 0 adds "
  // [Scanning]" and disables the row.
  const std::vector<Case> cases = {
      {vst("Comp", 0, 1), "Comp.vst [Scanning]", false},
      {vst("Comp", 2, 1), "Comp.vst", true},
      {PluginInfo(2, PluginID::makeAU(1, 2, 3), "Acme: Comp"), "Acme: Comp.au", true},
      {PluginInfo(0, PluginID::makeDX(dx), "Comp"), "Comp.dx [Scanning]", false},
      {PluginInfo(2, PluginID::makeTDSP("/t/comp", 1, true), "Comp"), "Comp.tdsp", true},
      {PluginInfo(2, PluginID(), "Comp"), "Comp.none", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    list->setPlugins({c.record});
    // A single record shares its first word with no other, so even "Acme: Comp" is listed under
    // "Unknown".
    EXPECT_EQ(manufacturers(), Texts{"Unknown"});
    EXPECT_EQ(plugins(), Texts{c.text});
    EXPECT_EQ(enabled(), std::vector<bool>{c.enabled});
    // A disabled row is also drawn fainter, with alpha 125 instead of 255.
    EXPECT_EQ(column(1)->getItem(0)->getGroupAlpha(), c.enabled ? 255 : 125);
  }
}

TEST_F(PluginList, APendingPluginCanBeChosenOnceItsRecordArrivesUsable) {
  const PluginInfo pending = vst("Comp", 0, 1);
  list->setPlugins({pending, vst("Verb", 2, 2)});
  doubleClick(0);
  EXPECT_TRUE(chosen.empty()) << "a row being scanned is disabled";

  // The copy keeps the id, which is how updatePlugin finds the record although its text changes as
  // well.
  PluginInfo scanned = pending;
  scanned.state = PluginInfo::Usable;
  scanned.text = "Comp II";
  list->updatePlugin(scanned);
  EXPECT_EQ(plugins(), (Texts{"Comp II.vst", "Verb.vst"}));
  EXPECT_EQ(enabled(), (std::vector<bool>{true, true}));
  doubleClick(0);
  doubleClick(1);
  EXPECT_EQ(chosen, (std::vector<PluginID>{pending.id, PluginID::makeVST("/vst/2.so", 2)}));
  EXPECT_TRUE(oneToOne());

  // A record that the list does not hold changes nothing.
  list->updatePlugin(vst("Other", 1, 9));
  EXPECT_EQ(plugins(), (Texts{"Comp II.vst", "Verb.vst"}));
}

TEST_F(PluginList, AChoiceMayReplaceTheContent) {
  list->setPlugins({vst("Comp", 2, 1)});
  // The fixture's own handler still records the id. This second one empties the list while the
  // double-click is being handled, so the list must cope with its rows going during its own
  // signal.
  list->pluginChosen().connect(list, [this](PluginID) { list->setPlugins({}); });
  doubleClick(0);
  EXPECT_EQ(chosen, std::vector<PluginID>{PluginID::makeVST("/vst/1.so", 1)});
  EXPECT_TRUE(manufacturers().empty());
}

TEST_F(PluginList, UnusableRecordsLeaveWithTheirRowsAndEmptyManufacturersGo) {
  // Acme C is pending and sorts first, so the Acme rows start as C, A, B.
  const PluginInfo a1 = vst("Acme A", 2, 1), a2 = vst("Acme B", 2, 2), a3 = vst("Acme C", 0, 3);
  const PluginInfo b1 = vst("Beta X", 2, 4), b2 = vst("Beta Y", 2, 5);
  const PluginInfo c1 = vst("Coda X", 2, 6), c2 = vst("Coda Y", 2, 7);
  list->setPlugins({a1, a2, a3, b1, b2, c1, c2});
  ASSERT_EQ(manufacturers(), (Texts{"Acme", "Beta", "Coda"}));
  // Takes its record by value, so a1 to c2 keep their usable state and their ids can still be
  // compared below.
  auto unusable = [](PluginInfo r) {
    r.state = PluginInfo::Failed;
    return r;
  };

  // The middle record goes: the rows after it keep matching their records.
  list->updatePlugin(unusable(a2));
  EXPECT_EQ(plugins(), (Texts{"Acme C.vst [Scanning]", "Acme A.vst"}));
  EXPECT_TRUE(oneToOne());
  PluginInfo a3done = a3;
  a3done.state = PluginInfo::Usable;
  // The record turns usable but keeps row 0, so Acme A is still row 1 for the double-click below.
  list->updatePlugin(a3done);
  EXPECT_EQ(plugins(), (Texts{"Acme C.vst", "Acme A.vst"}));
  EXPECT_EQ(enabled(), (std::vector<bool>{true, true}));
  doubleClick(1);
  EXPECT_EQ(chosen, std::vector<PluginID>{a1.id});

  // A manufacturer before the shown one goes: the shown one stays shown.
  click(0, 2);
  // Acme still holds a3 after this call and goes only with the next one. Coda then moves from row
  // 2 to row 1, and the selection has to move with it.
  list->updatePlugin(unusable(a1));
  list->updatePlugin(unusable(a3));
  EXPECT_EQ(manufacturers(), (Texts{"Beta", "Coda"}));
  EXPECT_EQ(selectedGroup(), checked_value<unsigned int>(1u));
  EXPECT_EQ(plugins(), (Texts{"Coda X.vst", "Coda Y.vst"}));
  EXPECT_TRUE(oneToOne());
  doubleClick(1);
  EXPECT_EQ(chosen.back(), c2.id);

  // The shown manufacturer's last plug-in goes: the first remaining one is shown.
  list->updatePlugin(unusable(c1));
  // Coda was row 1 and has gone, so the selection falls back to row 0, which is Beta.
  list->updatePlugin(unusable(c2));
  EXPECT_EQ(manufacturers(), Texts{"Beta"});
  EXPECT_EQ(selectedGroup(), checked_value<unsigned int>(0u));
  EXPECT_EQ(plugins(), (Texts{"Beta X.vst", "Beta Y.vst"}));
  EXPECT_TRUE(oneToOne());
  doubleClick(0);
  EXPECT_EQ(chosen.back(), b1.id);

  // The last one goes: nothing is left or selected.
  list->updatePlugin(unusable(b1));
  list->updatePlugin(unusable(b2));
  EXPECT_TRUE(manufacturers().empty());
  EXPECT_TRUE(plugins().empty());
  EXPECT_FALSE(selectedGroup().valid());
  EXPECT_TRUE(oneToOne());
}

TEST_F(PluginList, TheShownManufacturerGoingShowsTheNextOnesOwnPlugins) {
  const PluginInfo a1 = vst("Acme A", 2, 1), a2 = vst("Acme B", 2, 2);
  const PluginInfo b1 = vst("Beta X", 2, 3), b2 = vst("Beta Y", 0, 4);
  list->setPlugins({a1, a2, b1, b2});
  PluginInfo gone1 = a1, gone2 = a2;
  // A record in the Scanning state loses its row, just like a failed one. The "[Scanning]" label
  // belongs to state 0, as Beta Y shows below.
  gone1.state = gone2.state = PluginInfo::Scanning;
  list->updatePlugin(gone1);
  list->updatePlugin(gone2);
  EXPECT_EQ(manufacturers(), Texts{"Beta"});
  // The selected index is 0 both before and after Acme goes, so an unchanged index must not keep
  // the plug-in column from being refilled.
  EXPECT_EQ(plugins(), (Texts{"Beta Y.vst [Scanning]", "Beta X.vst"}));
  EXPECT_EQ(enabled(), (std::vector<bool>{false, true}));
  EXPECT_TRUE(oneToOne());
  // Row 0 is the pending Beta Y and emits nothing, so only Beta X ends up in the chosen ids.
  doubleClick(0);
  doubleClick(1);
  EXPECT_EQ(chosen, std::vector<PluginID>{b1.id});
}

TEST_F(PluginList, AFullChainDisablesEveryPluginRow) {
  list->setPlugins({vst("Acme A", 2, 1), vst("Acme B", 0, 2), vst("Acme C", 2, 3)});
  list->setChainFull(true);
  EXPECT_TRUE(list->isChainFull());
  EXPECT_EQ(enabled(), (std::vector<bool>{false, false, false}));
  doubleClick(0);
  EXPECT_TRUE(chosen.empty());
  // A record arriving while full stays disabled.
  list->updatePlugin(vst("Acme B", 2, 2));
  EXPECT_EQ(enabled(), (std::vector<bool>{false, false, false}));

  list->setChainFull(false);
  // Acme B comes back enabled too, so the state that arrived while the chain was full was kept.
  EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true}));
  // The record keeps its place: pending ones sort first.
  EXPECT_EQ(plugins(), (Texts{"Acme B.vst", "Acme A.vst", "Acme C.vst"}));
  doubleClick(2);
  EXPECT_EQ(chosen, std::vector<PluginID>{PluginID::makeVST("/vst/3.so", 3)});
  // Without a selection the state is only stored.
  list->setPlugins({});
  list->setChainFull(true);
  EXPECT_TRUE(list->isChainFull());
  EXPECT_TRUE(plugins().empty());
}

TEST_F(PluginList, TheIconPropertiesSetTheIconOfEveryRow) {
  list->setPlugins({vst("Acme A", 2, 1), vst("Acme B", 2, 2), vst("Zeta", 2, 3)});
  for (unsigned c = 0; c < 2; ++c)
    for (unsigned i = 0; i < column(c)->getItemCount(); ++i) EXPECT_FALSE(column(c)->getItem(i)->getIcon());

  list->setProperty<String>("Bits Plugin", String(kIcon));
  const std::shared_ptr<UI::DIBits> icon = column(1)->getItem(0)->getIcon();
  ASSERT_TRUE(icon);
  EXPECT_GT(icon->getWidth(), 0);
  // Comparing the shared pointers shows that the rows hold one common image, not a copy each.
  EXPECT_EQ(column(1)->getItem(1)->getIcon(), icon);
  EXPECT_FALSE(column(0)->getItem(0)->getIcon()) << "the manufacturer rows keep theirs";
  // Rows made later get it too.
  click(0, 1);
  EXPECT_EQ(column(1)->getItem(0)->getIcon(), icon);

  list->setProperty<String>("Bits Manufacturer", String(kIcon));
  // The same path set through the other property yields the very same image object.
  EXPECT_EQ(column(0)->getItem(0)->getIcon(), icon);
  EXPECT_EQ(column(0)->getItem(1)->getIcon(), icon);
  // The icons belong to the list's properties, so rows built for a new set of plug-ins get them
  // without setting the properties again.
  list->setPlugins({vst("Zeta", 2, 3)});
  EXPECT_EQ(column(0)->getItem(0)->getIcon(), icon);
  EXPECT_EQ(column(1)->getItem(0)->getIcon(), icon);

  list->setProperty<String>("Bits Plugin", String(""));
  EXPECT_FALSE(column(1)->getItem(0)->getIcon());
}

}  // namespace
