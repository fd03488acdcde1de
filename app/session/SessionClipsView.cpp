#include "app/session/SessionClipsView.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app-frame/AppLog.h"
#include "app-frame/CommandManager.h"
#include "app/controllers/SessionClipsController.h"
#include "app/dialogs/UserMessage.h"
#include "app/mainwindow/Commands.h"
#include "app/session/TabClipView.h"
#include "app/views/TavroResizableTab.h"
#include "ui/cocoa/FilePanels.h"
#include "ui/core/Canvas.h"
#include "ui/core/ScrollView.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/widgets/controls/PixmapButton.h"

namespace UI {

namespace {

PixmapButton* makeButton(Frame* frame, Window* parent, const char* name, const char* image, const char* pressed) {
  auto* button = new PixmapButton(frame, parent, String(name));
  button->setImages(loadEmbeddedImage(String(image), true, 0.0f), loadEmbeddedImage(String(pressed), true, 0.0f));
  return button;
}

Command::CommandManager* commandsOf(const Window* w) {
  Canvas* canvas = w->getCanvas();
  return canvas ? canvas->getCommandManager() : nullptr;
}

}  // namespace

SessionClipsView::SessionClipsView(Frame* frame, Window* parent, UIControllers::SessionClipsController* controller)
    : Window(frame, parent, String("SessionClipsView")), controller(controller) {
  setDynamicLayout(LayoutFactoryMade);

  scrollView = new ScrollView(frame, this, String("Clip Tabs Scroll View"), ScrollView::Free, ScrollView::Never,
                              ScrollView::Never, nullptr, nullptr);
  tabView = new TabClipView(frame, scrollView);
  tabView->setDeleteWithParent(false);

  // The tab view speaks in display positions, the controller in track
  // numbers: the tabs' keys translate.
  tabView->tabSelected.connect(this, [this](unsigned int position) {
    // A missing track's tab is only marked: there is nothing to play.
    if (missingAt(position)) return;
    if (const checked_value<unsigned int> track = trackAt(position); track && this->controller)
      this->controller->selectTrack(track.get());
  });
  tabView->windowMoved.connect(this, [this](unsigned int from, unsigned int to) {
    // A missing track has no place among the playing ones: its tab goes back.
    if (missingAt(from) || missingAt(to)) {
      rebuildTabs();
      return;
    }
    const checked_value<unsigned int> fromTrack = trackAt(from), toTrack = trackAt(to);
    if (from < tabKeys.size() && to < tabKeys.size()) {
      const unsigned int moved = tabKeys[from];
      tabKeys.erase(tabKeys.begin() + from);
      tabKeys.insert(tabKeys.begin() + to, moved);
    }
    if (fromTrack && toTrack && this->controller) this->controller->moveTrack(fromTrack.get(), toTrack.get());
  });
  tabView->sizeChanged.connect(this, [this]() { updateScrollState(); });
  tabView->tabFocused.connect(this, [this](int x) { ensureTabVisible(x); });

  scrollView->insertChild(0, tabView, Point(0, 0), true);

  if (controller) {
    controller->selectedTrackShown.connect(this, [this](unsigned int track) {
      if (const checked_value<unsigned int> position = positionOf(track)) tabView->SelectTab(position.get());
    });
    controller->trackOpened.connect(this, [this]() { rebuildTabs(); });
    controller->tracksChanged.connect(this, [this]() { rebuildTabs(); });
  }

  background = loadEmbeddedImage(String("UI/png/seq/Seq BG.png"), true, 0.0f);

  addButton = makeButton(frame, this, "Add Track Button", "UI/png/seq/Seq BTN Track Add.png",
                         "UI/png/seq/Seq BTN Track Add On.png");
  removeButton = makeButton(frame, this, "Remove Track Button", "UI/png/seq/Seq BTN Track Delete.png",
                            "UI/png/seq/Seq BTN Track Delete On.png");
  rightButton = makeButton(frame, this, "Scroll Right Button", "UI/png/seq/Seq BTN Track Scroll Right.png",
                           "UI/png/seq/Seq BTN Track Scroll Right On.png");
  leftButton = makeButton(frame, this, "Scroll Left Button", "UI/png/seq/Seq BTN Track Scroll Left.png",
                          "UI/png/seq/Seq BTN Track Scroll Left On.png");
  addButton->clicked.connect(this, [this]() { onAddTrack(); });
  removeButton->clicked.connect(this, [this]() { onRemoveTrack(); });
  rightButton->setEnabled(false);
  rightButton->clicked.connect(this, [this]() { scroll(Right); });
  leftButton->setEnabled(false);
  leftButton->clicked.connect(this, [this]() { scroll(Left); });
}

SessionClipsView::~SessionClipsView() {
  background.reset();
  // The tab view is the scroll view's child but not deleted with it.
  delete scrollView;
  scrollView = nullptr;
  delete tabView;
  tabView = nullptr;
}

checked_value<unsigned int> SessionClipsView::trackAt(unsigned int position) const {
  return position < tabKeys.size() ? checked_value<unsigned int>(tabKeys[position]) : checked_value<unsigned int>();
}

checked_value<unsigned int> SessionClipsView::missingAt(unsigned int position) const {
  const checked_value<unsigned int> key = trackAt(position);
  return key && key.get() >= missingKeyBase ? checked_value<unsigned int>(key.get() - missingKeyBase)
                                            : checked_value<unsigned int>();
}

checked_value<unsigned int> SessionClipsView::positionOf(unsigned int track) const {
  const auto it = std::find(tabKeys.begin(), tabKeys.end(), track);
  return it == tabKeys.end() ? checked_value<unsigned int>()
                             : checked_value<unsigned int>(static_cast<unsigned int>(it - tabKeys.begin()));
}

void SessionClipsView::appendFocusChain(std::vector<Window*>& chain) { tabView->GetTabs(chain); }

void SessionClipsView::updateScrollButtons() {
  const int x = scrollView->getScrollPosition().x;
  const int t = tabView->getWidth(), v = scrollView->getWidth(), w = getWidth();
  leftButton->setEnabled(x != 0);
  rightButton->setEnabled(t > w && x < t - v);
  canScroll = leftButton->isEnabled() || rightButton->isEnabled();
}

void SessionClipsView::updateScrollState() {
  updateScrollButtons();
  // The scrollable extent of a free scroll view.
  scrollView->setContentSize(Size(tabView->getWidth(), scrollView->getHeight()));
}

void SessionClipsView::scroll(Direction direction) {
  const int tw = static_cast<int>(tabView->getTabWidth());
  if (direction == Right)
    scrollView->scrollBy(tw, 0);
  else if (direction == Left)
    scrollView->scrollBy(-tw, 0);
  updateScrollState();
}

bool SessionClipsView::onMouseWheel(const Point&, int delta, unsigned) {
  if (!canScroll) return false;
  if (delta != 0) {
    const int tw = static_cast<int>(tabView->getTabWidth());
    scrollView->scrollBy(delta > 0 ? tw : -tw, 0);
    updateScrollState();
  }
  return true;
}

void SessionClipsView::ensureTabVisible(int x) {
  if (!leftButton->isEnabled() && !rightButton->isEnabled()) return;
  const int tw = static_cast<int>(tabView->getTabWidth());
  const int t = tabView->getWidth(), s = scrollView->getWidth();
  if (x == 0) {
    scrollView->setScrollPosition(Point(0, 0));
    updateScrollButtons();
  } else if (x == t - tw) {
    scrollView->setScrollPosition(Point(x + tw - s, 0));
    updateScrollButtons();
  }
  if (x > s - tw) {
    scrollView->scrollBy(tw, 0);
    updateScrollState();
  } else if (x < scrollView->getScrollPosition().x) {
    scrollView->scrollBy(-tw, 0);
    updateScrollState();
  }
}

void SessionClipsView::rebuildTabs() {
  if (!controller) return;
  const UIControllers::SessionClipsController::TrackTabs tabs = controller->getTrackTabs();
  const checked_value<unsigned int> selected = tabView->GetSelectedTab();
  tabView->RemoveAllTabs();
  for (const auto& [name, track] : tabs) tabView->AddTab(name, track);
  // The tracks kept without their audio, after the others: named, said
  // missing, dimmed, silent.
  missingKeyBase = controller->getTrackCount();
  const std::vector<Util::FilePath> missing = controller->getMissingTrackFiles();
  const std::vector<String> problems = controller->getMissingTrackProblems();
  for (size_t i = 0; i < missing.size(); ++i) {
    const unsigned int index = static_cast<unsigned int>(i);
    const String name = missing[i].IsEmpty() ? String("No audio file") : missing[i].GetFileName();
    const bool unreadable = i < problems.size() && !problems[i].IsEmpty();
    tabView->AddTab(name + String(unreadable ? " (unreadable)" : " (missing)"), missingKeyBase + index, true);
    tabView->getTabList().back()->setMissingActions(
        [this, index]() { locateMissingThroughPanel(index); },
        [this, index]() {
          if (this->controller) this->controller->removeMissingTrack(index);
        });
  }
  tabKeys.clear();
  for (unsigned int p = 0; p < tabView->GetEntryCount(); ++p) tabKeys.push_back(tabView->GetEntry(p).key);
  // The same place stays selected, whichever track now sits there; a place
  // beyond the new tabs selects nothing.
  if (selected && selected.get() < tabKeys.size()) {
    tabView->SelectTab(selected.get());
    if (!missingAt(selected.get())) controller->selectTrack(tabKeys[selected.get()]);
  }
}

void SessionClipsView::onAddTrack() {
  if (Command::CommandManager* commands = commandsOf(this)) commands->invokeCommand(String("File.ImportAudio"), nullptr);
}

void SessionClipsView::onRemoveTrack() {
  const checked_value<unsigned int> selected = tabView->GetSelectedTab();
  if (!selected) return;
  // A missing track has no audio to delete: it just goes.
  if (const checked_value<unsigned int> missing = missingAt(selected.get())) {
    if (controller) controller->removeMissingTrack(missing.get());
    return;
  }
  if (Command::CommandManager* commands = commandsOf(this))
    commands->dispatchInvocation(DialogCommand(DialogCommand::kRemoveAudio));
}

namespace {

// Shows a message through the main window's message view, logged on one line
// as the dialogs log theirs; the view's answer (false without one).
bool showUser(const Window* w, const UserMessage& message) {
  std::string line = message.text.StdString();
  while (!line.empty() && line.back() == '\n') line.pop_back();
  std::replace(line.begin(), line.end(), '\n', ' ');
  AppLog::writef("message", "%s: %s", message.title.CStr(), line.c_str());
  Command::CommandManager* commands = commandsOf(w);
  if (!commands) return false;
  UserMessageCommand command(nullptr, message);
  return commands->dispatchInvocation(command);
}

void tellUser(const Window* w, const char* title, const String& text) {
  UserMessage message(0, 0, 1);
  message.title = String(title);
  message.text = text;
  showUser(w, message);
}

}  // namespace

void SessionClipsView::locateMissingThroughPanel(unsigned int missing) {
  if (!controller) return;
  const std::vector<Util::FilePath> files = controller->getMissingTrackFiles();
  if (missing >= files.size()) return;
  Util::FilePath chosen;
  {
    const Canvas::InputBlocker block(getCanvas(), nullptr);
    Native::FileDialog::OpenRequest request;
    request.startFolder = files[missing].GetFolder();
    request.filterNames = String("All\n*.wav\n*.mp3\n*.aiff\n*.flac");
    request.filterPatterns = String("*.wav;*.mp3;*.aiff;*.aif;*.flac\n*.wav\n*.mp3\n*.aiff;*.aif\n*.flac");
    request.extensions = String(".wav\n.mp3\n.aiff\n.aif\n.flac");
    request.title = String("Locate ") + files[missing].GetFileName();
    // A typed file of another type is told why it is not taken.
    request.typedFileOfAnyType = true;
    chosen = Native::runOpenPanel(request);
  }
  if (!chosen.IsEmpty()) locateMissing(missing, chosen);
}

bool SessionClipsView::locateMissing(unsigned int missing, const Util::FilePath& file) {
  if (!controller) return false;
  // A file unlike the audio the track held stands for it only when the user
  // says so; closing the box without an answer keeps the track missing.
  const std::vector<String> differences = controller->describeLocateDifferences(missing, file);
  if (!differences.empty()) {
    String text = String("The file \"") + file.GetPathString() + "\" is not like the audio of the missing track:\n";
    for (const String& difference : differences) text = text + "- " + difference + "\n";
    text = text + "\nUse it for the track all the same? No keeps the track missing.";
    UserMessage question(2, 4, 2);
    question.title = String("Different Audio");
    question.text = text;
    if (!showUser(this, question)) {
      AppLog::writef("project", "%s not used for the missing track: the user kept the track missing",
                     file.GetPathString().CStr());
      return false;
    }
  }
  const String why = controller->locateMissingTrack(missing, file);
  if (why.IsEmpty()) return true;
  tellUser(this, "File Not Used",
           String("The file \"") + file.GetPathString() + "\" cannot stand for the missing track: " + why + ".\n");
  return false;
}

void SessionClipsView::OnLayoutLoaded() { tabView->setMinimumStripWidth(static_cast<unsigned int>(tabView->getWidth())); }

void SessionClipsView::draw(DrawContext& dc) {
  if (background) dc.drawDIBits(background.get(), background->getRect(), Point(0, 0), getEffectiveAlpha());
  Window::draw(dc);
}

}  // namespace UI
