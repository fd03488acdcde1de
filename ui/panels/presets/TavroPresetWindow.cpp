/*
 * Dresses the base preset window in product widgets and lays them out from the bottom edge
 * upwards. The constructor sets up background, menu and signal handlers; init then lets the base
 * make its controls, hides the unused ones and loads the layout. The create methods are the hooks
 * through which product widgets replace the base's, and createPresetExplorer hands its finished
 * options to the virtual createExplorerView. Controls may be missing at many points, so the code
 * tests the pointers before it moves or hides them.
 */
#include "ui/panels/presets/TavroPresetWindow.h"

#include "PluginCore/Preset/PresetHubBase.h"
#include "controller/ParamConfigFile.h"
#include "dsp/chain/PresetDSPInterface.h"
#include "ui/core/Frame.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/panels/presets/TavroPresetExplorerView.h"
#include "ui/widgets/Bitmap.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/ButtonGroup.h"
#include "ui/widgets/CheckBox.h"
#include "ui/widgets/StretchableBitmap.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/MultiText.h"
#include "ui/widgets/product/TavroCheckBox.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/saffron/SaffronEditBox.h"
#include "ui/widgets/saffron/SaffronProperMenu.h"
#include "ui/widgets/saffron/SaffronProperRadioButton.h"

namespace UI {

namespace {

const char* const kBackgroundImage = "UI/png/Dialog/Preset/preset_manager_background.png";
const char* const kClosedFolderImage = "UI/png/Dialog/Preset/Browser Icons/closed_folder.png";
const char* const kExpandedFolderImage = "UI/png/Dialog/Preset/Browser Icons/expanded_folder.png";
const char* const kWrenchImage = "UI/png/Dialog/Preset/Browser Icons/wrench.png";
const char* const kCircleImage = "UI/png/Dialog/Preset/Browser Icons/circle.png";

// Moves a window vertically and keeps its left edge and size; null is accepted, so callers can
// pass optional controls.
void setTop(Window* w, int top) {
  if (w) w->setBounds(w->getRect().left, top, w->getWidth(), w->getHeight());
}

}  // namespace

// A null hub is allowed: neither signal is connected then, so hubPresetLoaded is not forwarded and
// followsElementList() stays false. No controls are made here, because virtual calls to the create
// methods have to wait until the whole object is built.
TavroPresetWindow::TavroPresetWindow(Frame* frame, Window* parent, Util::ConfigFile* config,
                                     Preset::PresetHubBase* hub, const String& labelImage)
    : PresetWindowBase(frame, parent, config, 6, hub) {
  setDynamicLayout(LayoutFactoryMade);
  m_pBackground = new StretchableBitmap(frame, this, String("Preset Background Bitmap"), String(kBackgroundImage), 8,
                                        8, 36, 112, LayoutCodeMade);
  m_pBackground->setDynamicLayout(LayoutCodeMadeNoGeometry);
  // A preset applied while the DSP holder puts a stored state in place (a
  // track's, a new project's defaults) is part of that state: no load.
  if (hub) hub->presetAppliedSignal().connect(this, [this, hub]() {
    // The state is asked at the moment the signal arrives, not when connecting, so the same
    // connection serves both restores and ordinary loads.
    if (!hub->isRestoringState()) hubPresetLoaded();
  });

  // The menu's parent is the window's parent, not this window, and it becomes the frame's active
  // menu as soon as it is built.
  auto* menu = new SaffronProperMenu(frame, parent, String("Preset Window Menu"));
  menu->setProperty<unsigned>("Menu Separator Color", 0xff7a7a7au);
  menu->setProperty<unsigned>("Disabled Item Color", 0xffabb3bau);
  menu->setProperty<unsigned>("Disabled Text Color", 0xff474747u);
  m_pMenu = menu;
  if (frame) frame->setActiveMenu(menu);

  if (!labelImage.IsEmpty())
    new Bitmap(frame, this, String("Preset Manager Label"), labelImage, Point(0, 0), LayoutCodeMade);

  // Only the automatic set's interface reports a new element list; with
  // any other there is nothing to follow and the refresh is skipped.
  auto* setInterface = hub ? dynamic_cast<Preset::OstrelPresetDSPSetInterface*>(hub->getDSPInterface()) : nullptr;
  if (setInterface)
    m_elementsConnection = setInterface->Refreshed().connect(this, [this]() {
      // The stored working settings describe the old elements, so they are captured again from the
      // live state. The check covers a refresh that arrives while there are no working settings.
      if (getWorkingSettings()) getWorkingSettings()->setData(captureLiveState());
    });
}

// Both connections end before any part of the window is torn down. The refresh handler calls
// getWorkingSettings and captureLiveState, which need the window still whole.
TavroPresetWindow::~TavroPresetWindow() {
  m_elementsConnection.disconnect();
  m_extraConnection.disconnect();
}

void TavroPresetWindow::draw(DrawContext& dc) {
  // The background picture stands in for the base's panels.
  Window::draw(dc);
}

void TavroPresetWindow::layoutChildren() { layoutWidgets(); }

// The order of the pushes is the order of the chain: the explorer, whatever it adds itself, then
// the buttons and the check box as listed. Reordering the list changes how the focus travels.
void TavroPresetWindow::appendFocusChain(std::vector<Window*>& chain) {
  PresetExplorerViewBase* explorer = getExplorer();
  if (explorer) {
    chain.push_back(explorer);
    explorer->appendFocusChain(chain);
  }
  for (Window* w : {getAddButton(), getDeleteButton(), getNewFolderButton(), getChangeFolderButton(), getUpdateButton(),
                    getShowAtStartupCheckBox(), getCloseButton()})
    if (w) chain.push_back(w);
}

// The base's init has to run first, since it makes the controls that the rest of this method
// moves, relabels and hides.
void TavroPresetWindow::init() {
  PresetWindowBase::init();

  Window* check = getShowAtStartupCheckBox();
  Window* update = getUpdateButton();
  if (check && update) {
    // This is the button's last pixel column, hence the minus one. With left 300 and width 80 it
    // is 379; a check box 120 wide then gets left 270 and ends at column 389, ten to the right of
    // the button.
    const int updateRight = update->getRect().left + update->getWidth() - 1;
    check->setBounds(updateRight + 11 - check->getWidth(), check->getRect().top, check->getWidth(), check->getHeight());
  }
  // The label is right-aligned to match the box, which was just placed by its right edge.
  if (auto* box = dynamic_cast<CheckBox*>(check))
    if (MultiText* text = box->getLabelWindow()) text->setProperty<Justification>("Justification", JustificationRight);

  // The cast gives the braced list a single element type, which the loop needs to compile. These
  // controls are hidden rather than deleted, so the base's getters still return them.
  for (Window* w : {static_cast<Window*>(getSortLabel()), getCompareButton(), getAttachmentButton(), getHelpButton()})
    if (w) w->hide();
  if (ButtonGroup* sort = getSortGroup())
    for (unsigned id = 0; id < 3; ++id)
      if (Button* b = sort->getButton(id)) b->hide();

  setAttached(false);
  showPresetWindow();
  // The name goes in before loadLayout, which takes no argument and so has to find it already set.
  setLayoutName(String("Layout_PresetWindow"));
  loadLayout();
}

// Works from the bottom up: the button row hangs from the lower edge, the comment box sits above
// the buttons and the explorer fills what is left. Each step reads the position set by the one
// before, so the order matters.
void TavroPresetWindow::layoutWidgets() {
  const int W = getWidth();
  const int R = W - 1;
  const int B = getHeight() - 1;
  // At a height of 493, B is 492 and y0 is 483. A button 20 high then gets top 463 and covers rows
  // 463 to 482.
  const int y0 = B - 9;

  if (m_pBackground) {
    m_pBackground->setBounds(m_pBackground->getRect().left, m_pBackground->getRect().top, W,
                             m_pBackground->getHeight());
    m_pBackground->setBounds(m_pBackground->getRect().left, m_pBackground->getRect().top, W, getHeight());
  }
  // Controls exist once init has made them.
  Window* add = getAddButton();
  // The add button stands for the whole set of controls. Before init there is none, and just the
  // background has been resized.
  if (!add) return;

  for (Window* w : {getAddButton(), getDeleteButton(), getNewFolderButton(), getChangeFolderButton(), getUpdateButton(),
                    getCloseButton()})
    if (w) setTop(w, y0 - w->getHeight());
  if (Window* close = getCloseButton())
    close->setBounds(R - close->getWidth() - 7, close->getRect().top, close->getWidth(), close->getHeight());
  // Centres the check box on the add button, so the button must already be in place. For a button
  // at 463 with height 20 and a box 14 high the top is 463 + 10 - 7 = 466.
  if (Window* check = getShowAtStartupCheckBox())
    setTop(check, add->getRect().top + add->getHeight() / 2 - check->getHeight() / 2);

  // The comment box keeps its height and leaves 9 pixels above the buttons. With the add button at
  // 463 and a box 60 high its top is 394.
  Window* comment = getCommentEdit();
  if (comment)
    comment->setBounds(comment->getRect().left, add->getRect().top - comment->getHeight() - 9, W - 16,
                       comment->getHeight());
  if (PresetExplorerViewBase* explorer = getExplorer()) {
    // Without a comment box the explorer reaches down towards the buttons instead. The 41 is the
    // explorer's top of 36 plus a gap of 5: for a comment top of 394 the height is 353, covering
    // rows 36 to 388.
    const int commentTop = comment ? comment->getRect().top : add->getRect().top;
    explorer->setBounds(explorer->getRect().left, 36, W - 16, commentTop - 41);
  }
}

void TavroPresetWindow::resetSize() { setBounds(getRect().left, getRect().top, 479, 493); }

Window* TavroPresetWindow::createPushButton(Frame* frame, Window* parent, const String& name, const String& caption) {
  return new TavroPushButton(frame, parent, name, caption, ButtonOptionNone);
}

// The label passed in is ignored; the box is always captioned "Show at startup".
Window* TavroPresetWindow::createCheckBox(Frame* frame, Window* parent, const String& name, const String&,
                                          Controller::BoolParamConfigFile* param) {
  SaffronProperCheckBox::Traits traits;
  traits.inverted = false;
  traits.linkOverlay = false;
  traits.filledImage = true;
  auto* box = new TavroCheckBox(frame, parent, name, String("Show at startup"), param, traits,
                                TavroCheckBox::TavroCheckBoxColorGray);
  box->setProperty<int>("Label X Offset", 0);
  return box;
}

Window* TavroPresetWindow::createRadioButton(Frame* frame, Window* parent, const String& name, const String& caption) {
  return new SaffronProperRadioButton(frame, parent, name, caption, nullptr, 0, checked_value<unsigned int>());
}

Window* TavroPresetWindow::createEditBox(Frame* frame, Window* parent, const String& name, const String& text) {
  auto* edit = new SaffronEditBox(frame, parent, name, text, SaffronEditBox::Normal, true);
  edit->setProperty<bool>("Draw Border", false);
  return edit;
}

PresetExplorerViewBase* TavroPresetWindow::createPresetExplorer(Frame* frame, Window* parent, const String& name,
                                                                Util::ConfigFile* config, const String& folder,
                                                                Preset::PresetFileFactoryBase* factory) {
  PresetExplorerViewBase::Options options;
  // Slots 0 and 1 share the closed folder picture and slots 2 and 3 the expanded one. The wrench
  // and the circle are likewise used for both the plain and the selected state, so selection does
  // not change those icons.
  options.images[0] = loadEmbeddedImage(String(kClosedFolderImage));
  options.images[1] = loadEmbeddedImage(String(kClosedFolderImage));
  options.images[2] = loadEmbeddedImage(String(kExpandedFolderImage));
  options.images[3] = loadEmbeddedImage(String(kExpandedFolderImage));
  options.workingSettingsImage = loadEmbeddedImage(String(kWrenchImage));
  options.workingSettingsImageSelected = loadEmbeddedImage(String(kWrenchImage));
  options.defaultImage = loadEmbeddedImage(String(kCircleImage));
  options.defaultImageSelected = loadEmbeddedImage(String(kCircleImage));
  options.addSpecialEntries = true;
  options.scrollBarInParent = false;
  options.clickToLoad = false;
  PresetExplorerViewBase* view = createExplorerView(frame, parent, name, config, folder, factory, options);
  // A subclass's createExplorerView may return null, and null is then passed on to the caller.
  if (view) {
    view->setShowFolderIcons(false);
    view->setOutlineWidth(0);
    view->setDynamicLayout(LayoutFactoryMade);
  }
  return view;
}

// Override this to use another explorer class and keep the pictures and flags set above.
// createPresetExplorer applies its view settings afterwards to whatever is returned.
PresetExplorerViewBase* TavroPresetWindow::createExplorerView(Frame* frame, Window* parent, const String& name,
                                                              Util::ConfigFile* config, const String& folder,
                                                              Preset::PresetFileFactoryBase* factory,
                                                              const PresetExplorerViewBase::Options& options) {
  return new TavroPresetExplorerView(frame, parent, name, config, folder, factory, options, true);
}

}  // namespace UI
