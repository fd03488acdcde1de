/*
 * Tests the preset windows built for the product: the plain one, the one for global settings and
 * the one for a single module. WithFolder adds the preset folder each needs, and the fixture's
 * make() constructs a window on the test frame and then runs its init. Most tests use the rig's
 * own hub and DSP set; those about another kind of hub build one locally and pass it in, which is
 * how the optional features are switched off. The checks cover geometry, real mouse clicks sent
 * through the frame, context menus and the preset data a window prepares before loading.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "dsp/chain/CompositeElement.h"
#include "dsp/modules/GlobalElement.h"
#include "ui/panels/presets/ModulePresetWindow.h"
#include "ui/panels/presets/TavroGlobalPresetWindow.h"
#include "ui/panels/presets/TavroPresetExplorerView.h"
#include "ui/panels/presets/TavroPresetWindow.h"
#include "ui/panels/presets/tests/PresetRig.h"
#include "ui/widgets/Bitmap.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/ButtonGroup.h"
#include "ui/widgets/CheckBox.h"
#include "ui/widgets/StretchableBitmap.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/FileExplorerView.h"
#include "ui/widgets/controls/Menu.h"
#include "ui/widgets/controls/MultiText.h"

namespace {

using preset_test::S;

// The product windows with the folder a concrete window supplies.
template <typename Base>
class WithFolder : public Base {
 public:
  // Base is constructed before folder_ exists, and virtual calls made from its constructor do not
  // reach the overrides below. Work that needs the folder therefore has to wait for init().
  template <typename... Args>
  explicit WithFolder(std::string folder, Args&&... args) : Base(std::forward<Args>(args)...), folder_(folder) {}
  // Returned with a trailing slash, while folder_ is given without one by the fixture.
  String getPresetFolder() override { return S(folder_ + "/"); }
  void setPresetFolder(const String& folder) override { folder_ = folder.StdString(); }

 private:
  std::string folder_;
};

using ProductWindow = WithFolder<UI::TavroPresetWindow>;
using GlobalWindow = WithFolder<UI::TavroGlobalPresetWindow>;
using ModuleWindow = WithFolder<UI::ModulePresetWindow>;

// An interface to the DSP set that is not the automatic set's.
class PlainInterface : public Preset::PresetDSPInterfaceBase {
 public:
  explicit PlainInterface(Preset::PresetMetadataBase* metadata) : PresetDSPInterfaceBase(metadata, false) {}
  // Has no elements, so nothing reached through this interface can supply live settings.
  Preset::PresetElementTable GetElementTable() override { return {}; }
};

class ProductPresetWindowTest : public preset_test::PresetRig {
 protected:
  ProductPresetWindowTest() {
    // Rect takes left, right, top, bottom with the last pixel included, so 0 to 799 by 0 to 699 is
    // the same 800 by 700 area that setBounds gets as a width and a height.
    frame->setRect(UI::Rect(0, 799, 0, 699));
    root->setBounds(0, 0, 800, 700);
  }

  // The window is made, then built by its init, as the groups do.
  template <typename W, typename... Args>
  std::unique_ptr<W> make(Args&&... args) {
    auto w = std::make_unique<W>(folder.path, frame, root, std::forward<Args>(args)...);
    // Must follow construction, when the overrides of the finished object are in place; see
    // WithFolder.
    w->init();
    return w;
  }
  // The plug-in-wide global module, inside the set's "Global" group.
  DSP::GlobalBase::GlobalBase* globalElement() {
    // Accepts the module itself under this name or a group that holds it, and returns null when
    // neither is found, so callers that use the element directly check it first.
    DSP::Element* top = set.set().GetElementPointer(S("Global"));
    if (auto* g = dynamic_cast<DSP::GlobalBase::GlobalBase*>(top)) return g;
    if (auto* group = dynamic_cast<DSP::CompositeElement*>(top))
      for (const auto& child : group->GetChildren())
        if (auto* g = dynamic_cast<DSP::GlobalBase::GlobalBase*>(child.second.element.get())) return g;
    return nullptr;
  }
  // A control that was not created counts as not shown, just like a hidden one.
  static bool shown(UI::Window* w) { return w && w->isVisible(); }
};

TEST_F(ProductPresetWindowTest, TheLabelPictureIsShownOnlyWhenNamed) {
  // The product window makes the picture only when it is given a name, while the global window has
  // one even for an empty name.
  struct Case {
    const char* label;
    bool global;
    const char* image;
    bool expected;
  };
  const Case cases[] = {
      {"product window, no label", false, "", false},
      {"product window, a label", false, "UI/png/Dialog/Preset/Labels/global_label.png", true},
      {"global window, no label given", true, "", true},
  };
  for (const Case& c : cases) {
    std::unique_ptr<UI::TavroPresetWindow> w;
    if (c.global)
      w = make<GlobalWindow>(globalElement(), &prefs, &hub, S(c.image));
    else
      w = make<ProductWindow>(&prefs, &hub, S(c.image));
    auto* label = dynamic_cast<UI::Bitmap*>(w->findChild(S("Preset Manager Label")));
    EXPECT_EQ(c.expected, label != nullptr) << c.label;
    // Finding the child is not enough: a picture that failed to load would leave it without an
    // image.
    if (label) { EXPECT_NE(nullptr, label->getImage()) << c.label; }
  }
}

TEST_F(ProductPresetWindowTest, OnlyTheControlsTheProductUsesAreShown) {
  auto w = make<ProductWindow>(&prefs, &hub, S(""));
  EXPECT_FALSE(w->isAttached());
  // These controls exist but are hidden, which is why they can be asked for their names in the
  // message.
  for (UI::Window* hidden : {static_cast<UI::Window*>(w->getSortLabel()), w->getCompareButton(),
                             w->getAttachmentButton(), w->getHelpButton()})
    EXPECT_FALSE(shown(hidden)) << hidden->getName().StdString();
  for (unsigned id = 0; id < 3; ++id) EXPECT_FALSE(shown(w->getSortGroup()->getButton(id))) << id;
  for (UI::Window* visible : {w->getAddButton(), w->getDeleteButton(), w->getNewFolderButton(),
                              w->getChangeFolderButton(), w->getUpdateButton(), w->getCloseButton(),
                              w->getShowAtStartupCheckBox(), w->getCommentEdit()})
    EXPECT_TRUE(shown(visible)) << visible->getName().StdString();
  // With the sort buttons hidden, the order the window starts with is the one the user gets.
  EXPECT_EQ(UI::PresetExplorerViewBase::kSortByName, w->getExplorer()->getSortMode());
  EXPECT_EQ(UI::Size(479, 493), w->getSize());
}

TEST_F(ProductPresetWindowTest, ResizingKeepsTheControlsAtTheirEdges) {
  auto w = make<ProductWindow>(&prefs, &hub, S(""));
  // The default size, then larger both ways, then mostly taller, so that width and height are not
  // tied to one another.
  for (const UI::Size size : {UI::Size(479, 493), UI::Size(600, 600), UI::Size(520, 700)}) {
    w->setBounds(0, 0, size.width, size.height);
    // The last pixel inside the window: 478 and 492 for 479 by 493, which puts Close's right edge
    // at 470.
    const int right = size.width - 1, bottom = size.height - 1;
    const std::string at = std::to_string(size.width) + "x" + std::to_string(size.height);
    // Eight pixels are left free on either side: 479 - 16 = 463.
    EXPECT_EQ(size.width - 16, w->getExplorer()->getWidth()) << at;
    EXPECT_EQ(36, w->getExplorer()->getRect().top) << at;
    EXPECT_EQ(size.width - 16, w->getCommentEdit()->getWidth()) << at;
    // The explorer starts at 36 and ends 5 pixels above the comment field, and 36 + 5 = 41.
    EXPECT_EQ(w->getCommentEdit()->getRect().top - 41, w->getExplorer()->getHeight()) << at;
    EXPECT_EQ(size.width, w->getBackground()->getWidth()) << at;
    EXPECT_EQ(size.height, w->getBackground()->getHeight()) << at;
    EXPECT_EQ(right - 8, w->getCloseButton()->getRect().right) << at;
    for (UI::Window* b : {w->getAddButton(), w->getDeleteButton(), w->getNewFolderButton(), w->getChangeFolderButton(),
                          w->getUpdateButton(), w->getCloseButton()})
      EXPECT_EQ(bottom - 10, b->getRect().bottom) << at << " " << b->getName().StdString();
    UI::Window* check = w->getShowAtStartupCheckBox();
    const UI::Window* add = w->getAddButton();
    // Centres the check box on the Add button's height. The two halves are divided separately, so
    // odd heights round here as they do in the layout.
    EXPECT_EQ(add->getRect().top + add->getHeight() / 2 - check->getHeight() / 2, check->getRect().top) << at;
  }
}

TEST_F(ProductPresetWindowTest, NoShownControlCoversAnotherAndClicksReachTheirButton) {
  // As the group ships it: undocked, and attached inside the dialog.
  for (const bool attached : {false, true}) {
    const std::string at = attached ? "attached" : "undocked";
    auto w = make<ProductWindow>(&prefs, &hub, S(""));
    if (attached) w->setAttached(true);
    // Attaching must not change the width, because both passes check the same arrangement.
    ASSERT_EQ(479, w->getWidth()) << at;
    // The check box and its text (a sibling window) count as one control.
    auto* box = dynamic_cast<UI::CheckBox*>(w->getShowAtStartupCheckBox());
    ASSERT_NE(nullptr, box) << at;
    // Made as a sibling of the box, not as its child, so it turns up by itself among the window's
    // children and has to be merged by hand.
    UI::Window* boxText = box->getLabelWindow();
    struct Control {
      std::string name;
      UI::Rect r;
    };
    std::vector<Control> controls;
    for (UI::Window* child : w->getChildren()) {
      // The background lies under everything and would overlap each control; the text is counted
      // together with its box below.
      if (!shown(child) || child == w->getBackground() || child == boxText) continue;
      UI::Rect r = child->getRect();
      if (child == box && shown(boxText)) {
        const UI::Rect t = boxText->getRect();
        // The smallest rectangle around both, in the order left, right, top, bottom.
        r = UI::Rect(std::min(r.left, t.left), std::max(r.right, t.right), std::min(r.top, t.top),
                     std::max(r.bottom, t.bottom));
      }
      controls.push_back({child->getName().StdString(), r});
    }
    auto text = [](const Control& c) {
      return c.name + " (" + std::to_string(c.r.left) + "," + std::to_string(c.r.top) + ")-(" +
             std::to_string(c.r.right) + "," + std::to_string(c.r.bottom) + ")";
    };
    for (size_t i = 0; i < controls.size(); ++i) {
      const UI::Rect a = controls[i].r;
      // Right and bottom are pixels that belong to the control, so they must be less than the
      // size: 478 still fits in a width of 479.
      EXPECT_TRUE(a.left >= 0 && a.top >= 0 && a.right < w->getWidth() && a.bottom < w->getHeight())
          << at << ": " << text(controls[i]) << " leaves the window";
      // Starting at i + 1 compares each pair once and no control with itself.
      for (size_t j = i + 1; j < controls.size(); ++j) {
        const UI::Rect b = controls[j].r;
        // Strictly less, because the edges are inclusive: a right edge at 99 and a left edge at
        // 100 touch without overlapping, while 100 and 100 share a column.
        const bool apart = a.right < b.left || b.right < a.left || a.bottom < b.top || b.bottom < a.top;
        EXPECT_TRUE(apart) << at << ": " << text(controls[i]) << " covers " << text(controls[j]);
      }
    }

    // A click at each button's centre reaches that button and leaves the
    // check box's preference alone.
    UI::Window* check = w->getShowAtStartupCheckBox();
    for (UI::Window* target : {w->getDeleteButton(), w->getNewFolderButton(), w->getUpdateButton()}) {
      auto* button = dynamic_cast<UI::Button*>(target);
      ASSERT_NE(nullptr, button) << at;
      const bool wasEnabled = button->isEnabled();
      // Some buttons are disabled with no preset chosen and would ignore the click. The former
      // state is put back after the check.
      button->setEnabled(true);
      int clicks = 0;
      // Ends with each pass of the loop, before the counter it refers to goes away.
      ScopedConnection counted(button->clicked.connect([&clicks]() { ++clicks; }));
      const bool showAtStartup = w->isShowAtStartup();
      // In the frame's coordinates, which is what the mouse events use, so the click is routed as
      // a user's would be and lands on whatever lies on top.
      const UI::Rect r = target->getFrameRect();
      const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
      mouse(UI::MouseLeftDown, x, y);
      mouse(UI::MouseLeftUp, x, y);
      // Exactly one: 0 would mean that another control took the click, 2 that it was handled
      // twice.
      EXPECT_EQ(1, clicks) << at << ": " << target->getName().StdString();
      EXPECT_EQ(showAtStartup, w->isShowAtStartup()) << at << ": " << target->getName().StdString();
      button->setEnabled(wasEnabled);
    }
    // The check box still takes its own clicks.
    const bool before = w->isShowAtStartup();
    const UI::Rect r = check->getFrameRect();
    mouse(UI::MouseLeftDown, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    mouse(UI::MouseLeftUp, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // Compared with the value just before the click, since the preference carries over from the
    // undocked pass to the attached one.
    EXPECT_NE(before, w->isShowAtStartup()) << at;
  }
}

TEST_F(ProductPresetWindowTest, TheShowAtStartupTextIsRightJustified) {
  auto w = make<ProductWindow>(&prefs, &hub, S(""));
  auto* box = dynamic_cast<UI::CheckBox*>(w->getShowAtStartupCheckBox());
  ASSERT_NE(nullptr, box);
  EXPECT_EQ("Show at startup", box->getLabel().StdString());
  ASSERT_NE(nullptr, box->getLabelWindow());
  // The justification belongs to the separate text window, so the check goes there and not to the
  // box.
  EXPECT_EQ(UI::JustificationRight, box->getLabelWindow()->getJustification());
}

TEST_F(ProductPresetWindowTest, TabGoesThroughTheVisibleControlsInTheProductsOrder) {
  auto w = make<ProductWindow>(&prefs, &hub, S(""));
  std::vector<UI::Window*> chain;
  w->appendFocusChain(chain);
  // Comparing whole vectors checks order and membership together. The comment field is visible but
  // has no place in this chain.
  const std::vector<UI::Window*> expected{w->getExplorer(),         w->getAddButton(),    w->getDeleteButton(),
                                          w->getNewFolderButton(),  w->getChangeFolderButton(), w->getUpdateButton(),
                                          w->getShowAtStartupCheckBox(), w->getCloseButton()};
  EXPECT_EQ(expected, chain);
}

TEST_F(ProductPresetWindowTest, WorkingSettingsFollowTheElementListOfTheAutomaticSet) {
  auto w = make<ProductWindow>(&prefs, &hub, S(""));
  // Holds because the rig's hub works on the automatic set; the next test shows the opposite case.
  ASSERT_TRUE(w->followsElementList());
  const Preset::ParamKey key = editableParam();
  ASSERT_FALSE(key.first.IsEmpty());
  ASSERT_TRUE(edit(key));
  const std::string live = liveValue(key);
  // Announces the element list again, at which the window takes the live values into its working
  // settings. Without it the edit above would not have to be there yet.
  dsp->RefreshElementTable();
  const Preset::ParamRecord& stored = w->getWorkingSettings()->getData().params.at(key);
  std::string text;
  // The record is a variant: 0 is a float, 1 a bool and the rest an unsigned integer. Each is
  // written the way liveValue writes it, so a float of 0.5 is compared as 0.500000.
  switch (stored.which()) {
    case 0: text = std::to_string(boost::get<Preset::FloatParamRecord>(stored).value); break;
    case 1: text = boost::get<Preset::BoolParamRecord>(stored).value ? "true" : "false"; break;
    default: text = std::to_string(boost::get<Preset::UIntParamRecord>(stored).value);
  }
  EXPECT_EQ(live, text);
}

TEST_F(ProductPresetWindowTest, AnotherDSPInterfaceLeavesTheWorkingSettingsToTheWindow) {
  // Declared before the hub, and the hub before the window, so that they are destroyed in reverse
  // and neither is used after it is gone.
  PlainInterface plain(set.set().GetPresetMetadata());
  Preset::TavroPresetHub plainHub(&factory, &plain, categories(), Util::FilePath(S(folder.file("Other.xml"))));
  auto w = make<ProductWindow>(&prefs, &plainHub, S(""));
  EXPECT_FALSE(w->followsElementList());
  // The set's refresh reaches no window of another hub.
  dsp->RefreshElementTable();
  EXPECT_NE(nullptr, w->getWorkingSettings());
}

// ---- The global window -------------------------------------------------------------------------

TEST_F(ProductPresetWindowTest, TheGlobalDefaultIsTheHubsAndCannotBeDeletedOrUpdated) {
  auto w = make<GlobalWindow>(globalElement(), &prefs, &hub, S(""));
  // The same object, not merely equal data: the window shares the hub's default.
  EXPECT_EQ(hub.getCurrentPresetFile(), w->getDefaultSettings());
  EXPECT_EQ(UI::Size(479, 493), w->getDefaultSize());
  w->onPresetFileSelected(S("<Default>"), false);
  // An ordinary preset could be updated once modified, so the disabled button below is due to the
  // default and not to a lack of changes.
  w->markPresetModified();
  EXPECT_FALSE(w->getDeleteButton()->isEnabled());
  EXPECT_FALSE(w->getUpdateButton()->isEnabled());

  // The hub makes its default preset anew: the window follows.
  const auto before = hub.getCurrentPresetFile();
  hub.onDSPSetChanged();
  // Without a new object here the last check would hold even if the window had not followed.
  ASSERT_NE(before, hub.getCurrentPresetFile());
  EXPECT_EQ(hub.getCurrentPresetFile(), w->getDefaultSettings());
}

TEST_F(ProductPresetWindowTest, TheResetItemIsOfferedOnlyWhileTheDefaultIsCustomised) {
  auto w = make<GlobalWindow>(globalElement(), &prefs, &hub, S(""));
  auto* browser = dynamic_cast<UI::TavroPresetExplorerView*>(w->getExplorer());
  ASSERT_NE(nullptr, browser);
  ASSERT_TRUE(w->hasDefaultPresetMenu());
  // The callback can be empty, so it is tested before it is called.
  ASSERT_TRUE(static_cast<bool>(browser->canResetDefault));
  EXPECT_FALSE(browser->canResetDefault());
  const Preset::ParamKey key = editableParam();
  ASSERT_TRUE(edit(key));
  // Called as the menu item would. The live edit becomes the custom default, so there is something
  // to reset until resetDefault removes it.
  browser->setCurrentStateAsDefault();
  EXPECT_TRUE(browser->canResetDefault());
  browser->resetDefault();
  EXPECT_FALSE(browser->canResetDefault());
}

TEST_F(ProductPresetWindowTest, WithoutTheSuiteHubTheDefaultMenuReachesNothing) {
  Preset::ModulePresetHub moduleHub(&factory, dsp, S("EQ"));
  auto w = make<GlobalWindow>(globalElement(), &prefs, &moduleHub, S(""));
  auto* browser = dynamic_cast<UI::TavroPresetExplorerView*>(w->getExplorer());
  ASSERT_NE(nullptr, browser);
  EXPECT_FALSE(w->hasDefaultPresetMenu());
  // Either no callback or one that answers false will do; both keep the item out of the menu.
  EXPECT_FALSE(browser->canResetDefault && browser->canResetDefault());
  // The items' signals go nowhere and change nothing.
  browser->setCurrentStateAsDefault();
  browser->resetDefault();
  // Asks the rig's suite hub, which this window was not given: the two calls above must not reach
  // it by another way.
  EXPECT_FALSE(hub.isCustomDefault());
}

TEST_F(ProductPresetWindowTest, AChangeOfTheGlobalElementMarksThePresetModified) {
  struct Case {
    const char* label;
    void (*change)(DSP::GlobalBase::GlobalBase*);
  };
  const Case cases[] = {
      {"the element's change signal", [](DSP::GlobalBase::GlobalBase* g) { g->PresetModified()(); }},
      {"Global Dirty Flag", [](DSP::GlobalBase::GlobalBase* g) {
         Controller::FloatParam* dirty = g->GetFloatController(S("Global Dirty Flag"));
         ASSERT_NE(nullptr, dirty);
         // Flips to the other side of 0.5, so that the value really changes whatever it was;
         // writing a fixed number might repeat the present one.
         dirty->set(dirty->get() > 0.5f ? 0.0f : 1.0f);
       }},
  };
  DSP::GlobalBase::GlobalBase* global = globalElement();
  ASSERT_NE(nullptr, global);
  for (const Case& c : cases) {
    const std::string path = savePreset("Loud.xml");
    auto w = make<GlobalWindow>(global, &prefs, &hub, S(""));
    w->onPresetFileSelected(S(path), false);
    // Choosing the file must leave it unmodified, otherwise the check after the change would prove
    // nothing.
    ASSERT_FALSE(w->isModified()) << c.label;
    c.change(global);
    EXPECT_TRUE(w->isModified()) << c.label;
  }
}

TEST_F(ProductPresetWindowTest, TheDefaultItemsAreOfferedOnlyOverTheSuiteHub) {
  Preset::ModulePresetHub moduleHub(&factory, dsp, S("EQ"));
  const std::string path = savePreset("Warm.xml");
  struct Case {
    const char* label;
    Preset::PresetHubBase* hub;
    // The items expected on the working settings row and on a preset file's row, in menu order.
    std::vector<std::string> workingItems, fileItems;
  };
  const std::string expand = "Expand All Folders", collapse = "Collapse All Folders";
  const Case cases[] = {
      {"suite hub", &hub, {"Set current state as <Default>", expand, collapse},
       {"Set \"Warm\" as <Default>", expand, collapse}},
      {"module hub", &moduleHub, {expand, collapse}, {expand, collapse}},
  };
  for (const Case& c : cases) {
    auto w = make<GlobalWindow>(globalElement(), &prefs, c.hub, S(""));
    UI::PresetExplorerViewBase* e = w->getExplorer();
    // Returns the texts of the menu opened on the given row. It uses EXPECT because an ASSERT
    // cannot be used in a function that returns a value; a missing row falls back to row 0 and the
    // failure is recorded.
    const auto itemsAt = [&](const std::string& row) {
      UI::Menu menu(frame, root, S("Menu"), UI::MenuStyle::Plain);
      const auto r = e->findRow(S(row));
      EXPECT_TRUE(r.valid()) << c.label << " " << row;
      e->fillContextMenu(&menu, UI::Point(40, static_cast<int>(r.valid() ? r.get() : 0) *
                                                     UI::FileExplorerView::kRowHeight + 5));
      std::vector<std::string> items;
      for (unsigned i = 0; i < menu.getItemCount(); ++i) items.push_back(menu.getItemText(i)->getText().StdString());
      return items;
    };
    EXPECT_EQ(c.workingItems, itemsAt("<Working Settings>")) << c.label;
    EXPECT_EQ(c.fileItems, itemsAt(path)) << c.label;
  }
}

// ---- The module window -------------------------------------------------------------------------

TEST_F(ProductPresetWindowTest, TheModuleWindowShowsOnlyTheModulesPresets) {
  Preset::TavroPresetHub moduleHub(&factory, dsp, categories(), Util::FilePath(S(folder.file("M.xml"))), 14);
  const std::string path = savePreset("Bright.xml");
  auto w = make<ModuleWindow>(&prefs, &moduleHub, 5, S(""));
  // The rows for working settings and default are left out here, so the explorer offers nothing
  // but files.
  EXPECT_FALSE(w->getExplorer()->findRow(S("<Working Settings>")).valid());
  EXPECT_FALSE(w->getExplorer()->findRow(S("<Default>")).valid());
  EXPECT_EQ(S(""), w->getInvalidPresetText());
  EXPECT_FALSE(shown(w->getUpdateButton()));
  EXPECT_FALSE(shown(w->getShowAtStartupCheckBox()));
  EXPECT_EQ(UI::Size(400, 420), w->getDefaultSize());
  w->resetSize();
  EXPECT_EQ(UI::Size(400, 420), w->getSize());

  w->onPresetFileSelected(S(path), false);
  // The choice is stored under the window's own module index, 5. Index 4 stays empty, which shows
  // that the other slot is not touched.
  EXPECT_EQ(S(path), moduleHub.getModulePresetName(5));
  EXPECT_EQ(S(path), w->getCurrentPresetName());
  EXPECT_EQ(S(""), moduleHub.getModulePresetName(4));

  // Edits of the live settings do not mark a module preset modified.
  ASSERT_TRUE(edit(editableParam()));
  EXPECT_FALSE(w->isModified());
}

// Settings as a set with both equalizers holds them: a value and a state
// block on each equalizer, the module flags of the whole chain.
Preset::PresetData bothEqualizers(float eqGain, float postGain, uint8_t eqState, uint8_t postState) {
  // Both equalizers have a parameter of the same name and differ only in the module part of the
  // key, which is what makes moving values from one to the other possible.
  Preset::PresetData d;
  for (const char* m : {"Global", "EQ", "EQ2", "Dynamics"}) d.categories[S(m)] = true;
  Preset::FloatParamRecord eq, post;
  eq.value = eqGain;
  eq.category = S("EQ");
  post.value = postGain;
  post.category = S("EQ2");
  d.params[Preset::ParamKey(S("Equalizer"), S("Band 1 Gain"))] = eq;
  d.params[Preset::ParamKey(S("Post Equalizer"), S("Band 1 Gain"))] = post;
  // One byte each, so a caller can give them different values and tell afterwards which block was
  // copied.
  d.extraBytes[S("Equalizer")] = Preset::ExtraBytesRecord{{eqState}, S("EQ")};
  d.extraBytes[S("Post Equalizer")] = Preset::ExtraBytesRecord{{postState}, S("EQ2")};
  return d;
}

TEST_F(ProductPresetWindowTest, AnEqualizerPresetChosenForThePostEqualizerLoadsIntoIt) {
  struct Case {
    const char* label;
    int moduleIndex;
    const char* module;  // the one module the chosen preset covers
    // True only for an equalizer preset in the post equalizer's window; in the other cases the
    // file must come through unchanged.
    bool converted;
  };
  const Case cases[] = {
      {"post equalizer window, equalizer preset", 3, "EQ", true},
      {"equalizer window, equalizer preset", 2, "EQ", false},
      {"post equalizer window, post equalizer preset", 3, "EQ2", false},
  };
  const Preset::ParamKey postKey(S("Post Equalizer"), S("Band 1 Gain"));
  Preset::TavroPresetHub moduleHub(&factory, dsp, categories(), Util::FilePath(S(folder.file("M.xml"))), 14);
  for (const Case& c : cases) {
    auto w = make<ModuleWindow>(&prefs, &moduleHub, c.moduleIndex, S(""));
    // The live settings: the post equalizer at -2 dB; the chosen file: the equalizer at +5 dB.
    w->getWorkingSettings()->setData(bothEqualizers(0.0f, -2.0f, 1, 2));
    auto file = factory.createPresetFile();
    Preset::PresetData chosen = bothEqualizers(5.0f, 9.0f, 7, 8);
    // Leaves only the chosen module switched on. For EQ that means Global, EQ2 and Dynamics become
    // false, though the file still holds values for both equalizers.
    for (auto& flag : chosen.categories) flag.second = flag.first == S(c.module);
    file->setData(chosen);
    w->prepareLoadedPreset(file);
    const Preset::PresetData& after = file->getData();
    const float post = boost::get<Preset::FloatParamRecord>(after.params.at(postKey)).value;
    if (c.converted) {
      // Four different gains show where the result came from: 5 is the file's equalizer, 9 its own
      // post equalizer, -2 and 0 the live settings.
      EXPECT_EQ(5.0f, post) << c.label;
      EXPECT_FALSE(after.categories.at(S("EQ"))) << c.label;
      // The selection moves along with the values, from EQ to EQ2; otherwise the load would still
      // be aimed at the equalizer.
      EXPECT_TRUE(after.categories.at(S("EQ2"))) << c.label;
      EXPECT_FALSE(after.categories.at(S("Dynamics"))) << c.label << ": the file's own module selection";
      // The state block is carried over like the gain: 7 is the equalizer's, in place of the post
      // equalizer's 8.
      EXPECT_EQ(std::vector<uint8_t>{7}, after.extraBytes.at(S("Post Equalizer")).bytes) << c.label;
    } else {
      EXPECT_EQ(9.0f, post) << c.label << ": the file is left as chosen";
      EXPECT_EQ(chosen.categories, after.categories) << c.label;
    }
  }
  // Nothing happens without a file, nor with settings that lack a state block.
  auto w = make<ModuleWindow>(&prefs, &moduleHub, 3, S(""));
  w->prepareLoadedPreset(nullptr);
  Preset::PresetData working = bothEqualizers(0.0f, -2.0f, 1, 2);
  // Neither the live settings nor the file has a post equalizer block now, so there is no
  // counterpart for the equalizer's state.
  working.extraBytes.erase(S("Post Equalizer"));
  w->getWorkingSettings()->setData(working);
  auto file = factory.createPresetFile();
  Preset::PresetData chosen = bothEqualizers(5.0f, 9.0f, 7, 8);
  chosen.extraBytes.erase(S("Post Equalizer"));
  for (auto& flag : chosen.categories) flag.second = flag.first == S("EQ");
  file->setData(chosen);
  w->prepareLoadedPreset(file);
  // The conversion is all or nothing: the gain stays at 9 and EQ stays selected, with no
  // half-converted preset in between.
  EXPECT_EQ(9.0f, boost::get<Preset::FloatParamRecord>(file->getData().params.at(postKey)).value);
  EXPECT_TRUE(file->getData().categories.at(S("EQ")));
}

}  // namespace
