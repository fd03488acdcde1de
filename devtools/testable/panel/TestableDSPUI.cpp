/*
 * Connects a testable element to its editor: preset buttons and a version line above a scrolled
 * view of generated controls. setElement is the centre: it sorts the element's parameters by kind
 * into entries, replaces the old AutoControllerView with a new one and lays the panel out. The
 * click handlers ask an overridable chooser for a path, remember its folder in the preferences and
 * hand the path to the element, whose load errors end up in a message.
 */
#include "devtools/testable/panel/TestableDSPUI.h"

#include <algorithm>
#include <exception>

#include "TsBase/Util/ConfigFile.h"
#include "controller/Param.h"
#include "devtools/testable/TestableDSPHostElement.h"
#include "devtools/testable/TestablePreset.h"
#include "devtools/testable/panel/AutoControllerView.h"
#include "ui/cocoa/FilePanels.h"
#include "ui/cocoa/MessageBox.h"
#include "ui/core/Canvas.h"
#include "ui/core/CreationHooks.h"
#include "ui/core/Frame.h"
#include "ui/core/ScrollView.h"
#include "ui/graphics/Font.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/PushButton.h"

namespace UI {

TestableDSPUI::TestableDSPUI(Frame* frame, Window* parent, String name, Util::ConfigFile* preferences)
    : Window(frame, parent, std::move(name)), preferences_(preferences) {
  load_ = makeButton("Load Button", "Load Preset");
  // makeButton can return null and the cast passes that on, so a panel without creation hooks has
  // no buttons and connects nothing.
  if (auto* button = dynamic_cast<PushButton*>(load_)) button->clicked.connect([this]() { onLoadClicked(); });
  save_ = makeButton("Save Button", "Save Preset");
  if (auto* button = dynamic_cast<PushButton*>(save_)) button->clicked.connect([this]() { onSaveClicked(); });
  scrollView_ = new ScrollView(frame, this, "Params Scroll View");
  // Sized to its text; without a layout file a fixed-size text would stay empty.
  version_ = new Text(frame, this, "Params Version", String(""), checked_value<unsigned int>(), DynamicLayout(4),
                      checked_value<Point>(), checked_value<unsigned int>(), checked_value<String>(), true);
  version_->setProperty<unsigned int>("Color", 0xFFFFFFFFu);
}

TestableDSPUI::~TestableDSPUI() = default;

Window* TestableDSPUI::makeButton(const String& name, const String& caption) {
  const CreationHooks* hooks = getFrame()->getCanvas()->getCreationHooks();
  PushButton* button = hooks ? hooks->createPushButton(getFrame(), this, name, caption, String("")) : nullptr;
  if (!button) return nullptr;
  if (Font* font = getFrame()->getCanvas()->getFont(button->getCaptionFont())) {
    const Rect r = button->getRect();
    button->setBounds(r.left, r.top, font->getTextWidth(caption) + 10, r.height());
  }
  return button;
}

void TestableDSPUI::setElement(DSP::TestableDSPHostElement* element) {
  element_ = element;
  std::vector<AutoControllerView::Entry> entries;
  if (element) {
    Controller::ControllerSet* controllers = element->GetControllerSet();
    for (const auto& param : element->GetParamMap()) {
      const String& name = param.first;
      // The kind is found by asking for each dispatcher type in turn; a name that none of the
      // three knows gets no entry and no control.
      if (element->GetFloatDispatcherParam(name))
        entries.push_back({name, controllers->getFloatController(name)});
      else if (element->GetBoolDispatcherParam(name))
        entries.push_back({name, controllers->getBoolController(name)});
      else if (element->GetEnumDispatcherParam(name))
        entries.push_back({name, controllers->getEnumController(name)});
    }
  }
  if (view_) {
    // Detached first, so that the scroll view holds no pointer to a deleted child. The dereference
    // relies on view_ having been inserted below by the previous call.
    scrollView_->removeChildAt(*scrollView_->indexOfChild(view_));
    delete view_;
  }
  // A null element also gets a view, one without controls, so view_ stays set after the first
  // call.
  view_ = new AutoControllerView(getFrame(), scrollView_, "TestableDSP View", entries,
                                 getFrame()->getCanvas()->getCreationHooks());
  scrollView_->insertChild(0, view_, Point(0, 0), true);
  layoutChildren();
  version_->setText(element ? String("Params Version: %1").Arg(element->GetParamVersion()) : String(""));
}

void TestableDSPUI::layoutChildren() {
  const int W = getWidth(), H = getHeight();
  version_->setPosition(10, 10);
  int bottom = version_->getRect().bottom + 20;
  if (load_) {
    load_->setPosition(5, version_->getRect().bottom + 20);
    bottom = load_->getRect().bottom;
  }
  if (save_) {
    // Shares the load button's row, 5 to its right, or takes its place at the left when there is
    // none.
    save_->setPosition(load_ ? load_->getRect().right + 5 : 5, load_ ? load_->getRect().top : bottom);
    bottom = save_->getRect().bottom;
  }
  // Edges are inclusive, hence the + 1 below: a width of 700 gives 2 to 698, or 697 pixels. The
  // min and max keep the edges in order in a tiny window; a width of 1 gives -1 to 2.
  const int left = std::min(2, W - 2), right = std::max(2, W - 2);
  const int top = std::min(bottom + 10, H - 2), end = std::max(bottom + 10, H - 2);
  scrollView_->setBounds(left, top, right - left + 1, end - top + 1);
  if (view_) {
    // The order of the two sizes matters: the visible size makes the view wrap its columns at that
    // height, then it takes the preferred size this produced. Read earlier, the preferred size
    // would belong to a previous arrangement.
    view_->setBounds(view_->getRect().left, view_->getRect().top, scrollView_->getWidth(), scrollView_->getHeight());
    const Size preferred = view_->getPreferredSize();
    view_->setBounds(view_->getRect().left, view_->getRect().top, preferred.width, preferred.height);
    scrollView_->setChildPosition(view_, Point(0, 0));
    scrollView_->setContentSize(preferred);
  } else {
    scrollView_->setContentSize(Size(-1, -1));
  }
}

Util::FolderPath TestableDSPUI::lastFolder() const {
  return Util::FolderPath(preferences_ ? preferences_->GetString(kLastPresetFolderKey, String("")) : String(""));
}

void TestableDSPUI::onLoadClicked() {
  const Util::FilePath path = choosePresetToLoad(lastFolder());
  // Returns before the preference is written, so a cancel keeps the remembered folder.
  if (path.IsEmpty() || !element_) return;
  // Stored before loading, so a refused file still sets where the next panel opens.
  if (preferences_) preferences_->SetString(kLastPresetFolderKey, path.GetFolder().GetPathString());
  try {
    element_->loadPreset(path);
  } catch (const TestablePreset::Preset::LoadError& e) {
    showLoadError(String(e.what()));
  } catch (const std::exception& e) {
    // The JSON library's own errors (a top-level array, a version bound out
    // of range) would otherwise end the program from a button's click.
    showLoadError(String(e.what()));
  }
}

void TestableDSPUI::onSaveClicked() {
  Util::FilePath path = choosePresetToSave(lastFolder());
  if (path.IsEmpty() || !element_) return;
  // A bare name such as "plain" becomes "plain.json"; a typed extension such as .xml is kept.
  if (path.GetExtension().IsEmpty()) path = Util::FilePath(path.GetRawString() + ".json");
  if (preferences_) preferences_->SetString(kLastPresetFolderKey, path.GetFolder().GetPathString());
  element_->savePreset(path);
}

Util::FilePath TestableDSPUI::choosePresetToLoad(const Util::FolderPath& start) {
  Native::FileDialog::OpenRequest request;
  request.startFolder = start;
  // The three lists run in parallel, one entry per line, so a new format needs a line in each, at
  // the same position.
  request.filterNames = "TestableDSP preset (*.json)\nTestableDSP preset (*.xml)";
  request.filterPatterns = "*.json\n*.xml";
  request.extensions = ".json\n.xml";
  return Native::runOpenPanel(request);
}

Util::FilePath TestableDSPUI::choosePresetToSave(const Util::FolderPath& start) {
  Native::FileDialog::SaveRequest request;
  request.startFolder = start;
  request.filterDescription = "TestableDSP preset (*.json)";
  request.fileTypes = "*.json";
  return Native::runSavePanel(request);
}

void TestableDSPUI::showLoadError(const String& message) {
  Native::showMessage(nullptr, "Preset Load Error", message);
}

}  // namespace UI
