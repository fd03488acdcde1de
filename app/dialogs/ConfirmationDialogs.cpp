/*
 * Asks the user about saving a project or removing a track, and carries out only the removal
 * itself. The two project questions share one class and differ by a design record; their buttons
 * just raise the dialog's signals. The removal dialog notes the engine's current track when it is
 * about to show, and both Keep and Delete later act on that track through removeTrack. Only Delete
 * may also mark the track as removed, and only if its original file lies inside the project
 * folder.
 */
#include "app/dialogs/ConfirmationDialogs.h"

#include <limits.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "app/clips/TavroClipController.h"
#include "app/dialogs/DialogWidgets.h"
#include "app/engine/AudioEngine.h"
#include "app/project/TavroProject.h"
#include "ui/core/Frame.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/MultiText.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/saffron/SaffronLabel.h"

namespace UI {
namespace Dialog {

namespace {

const char* const kTextColor = "DialogTextColor";
const char* const kMessageLabelName = "Overwrite Message Label";
constexpr int kDialogWidth = 400;
constexpr int kDialogHeight = 105;
constexpr int kDarkWidth = 390;
constexpr int kDarkHeight = 50;

// The palette's text colour, opaque: the entry itself carries no alpha.
void applyTextColor(Window& dialog, Window* label) {
  if (!label) return;
  const checked_value<unsigned int> color = dialog.getPaletteColor(String(kTextColor));
  // For example, 0x00336699 becomes 0xFF336699. An invalid entry leaves the label's colour as it
  // was.
  if (color.valid()) label->setProperty<unsigned int>("Color", color.get() | 0xFF000000u);
}

// Size, background and layout, the same for the three questions.
void finishQuestion(TavroDialog& dialog, const char* layoutName) {
  // Called last by the constructors, when the buttons and the label exist; the layout's name has
  // to be set before loadLayout.
  dialog.setProperty<Size>("Dark Background Size", Size(kDarkWidth, kDarkHeight));
  dialog.setFixedSize(kDialogWidth, kDialogHeight);
  dialog.setDynamicLayout(Window::LayoutFactoryMade);
  dialog.setLayoutName(String(layoutName));
  dialog.loadLayout();
}

// The path as the real file system names it: the deepest existing folder
// resolved through its links, the rest appended. Empty when nothing resolves.
std::string resolvedPath(const std::string& path) {
  std::string head = path;
  std::string tail;
  // Each failed round moves the last part of head to the front of tail. If only /a/link exists and
  // leads to /b, then /a/link/new/x.wav fails twice, tail grows to new/x.wav, and the result is
  // /b/new/x.wav.
  while (!head.empty()) {
    char buffer[PATH_MAX];
    if (::realpath(head.c_str(), buffer)) {
      std::string resolved(buffer);
      // A link to the root resolves to "/", which already ends in a slash, so no second one is
      // added.
      if (!tail.empty()) resolved += (resolved.size() > 1 ? "/" : "") + tail;
      return resolved;
    }
    const size_t slash = head.find_last_of('/');
    // The root itself is not tried: if neither /x/y nor /x exists, head ends as /x with its slash
    // at 0 and the result is empty.
    if (slash == std::string::npos || slash == 0) return std::string();
    tail = tail.empty() ? head.substr(slash + 1) : head.substr(slash + 1) + "/" + tail;
    head.resize(slash);
  }
  return std::string();
}

// True when file lies below folder; folder ends in '/'.
bool below(const std::string& folder, const std::string& file) {
  // The closing slash keeps /p/song/ from matching /p/song2/a.wav, and the size test excludes the
  // folder itself.
  return !folder.empty() && folder.back() == '/' && file.size() > folder.size() &&
         file.compare(0, folder.size(), folder) == 0;
}

}  // namespace

// ---- The two project questions --------------------------------------------------------------

const ProjectQuestionDesign OverwriteProject::kDesign = {
    "Overwrite Project Dialog", "Cancel Action Button", "Layout_OverwriteProjectDialog",
    "Save changes to %1 before opening a new project? \n", false};

const ProjectQuestionDesign SaveBeforeClosing::kDesign = {"Save Before Closing Dialog", "Cancel Button",
                                                          "Layout_SaveBeforeClosingDialog",
                                                          "Save changes to %1 before closing? \n", true};

ProjectQuestion::ProjectQuestion(Frame* frame, Window* parent, TavroApp::TavroProject* project, String caption,
                                 const ProjectQuestionDesign& design)
    : TavroDialog(frame, parent, String(design.dialogName), std::move(caption)),
      m_pProject(project),
      m_design(design) {
  m_pSaveButton = createButton(frame, this, String("Save Project Button"), String("Save"), ButtonOptionCheck);
  // The three buttons do no work of their own; saving or discarding is up to whoever listens to
  // these signals.
  m_pSaveButton->clicked.forwardTo(acceptRequested);
  m_pDiscardButton =
      createButton(frame, this, String("Discard Project Button"), String("Don't Save"), ButtonOptionNone);
  m_pDiscardButton->clicked.forwardTo(alternateRequested);
  m_pCancelButton = createButton(frame, this, String(design.cancelButtonName), String("Cancel"), ButtonOptionCross);
  m_pCancelButton->clicked.forwardTo(cancelRequested);
  m_pMessageLabel = new MultiText(frame, this, String(kMessageLabelName), String(), checked_value<unsigned int>(),
                                  false, JustificationLeft, LayoutFactoryMade, checked_value<unsigned int>());
  applyTextColor(*this, m_pMessageLabel);
  finishQuestion(*this, design.layoutName);
}

ProjectQuestion::~ProjectQuestion() = default;

void ProjectQuestion::onPaletteChanged() {
  TavroDialog::onPaletteChanged();
  // The label holds a copied colour value, so it must be read from the palette again after each
  // change.
  applyTextColor(*this, m_pMessageLabel);
}

void ProjectQuestion::aboutToShow() {
  // Read at each showing, so a renamed project appears under its present name; with a project
  // "Demo" the closing question reads "Save changes to Demo before closing?". Without a project
  // the name is empty.
  const String name = m_pProject ? m_pProject->getProjectName() : String();
  m_message = String(m_design.messagePattern).Arg(name);
  m_pMessageLabel->setText(m_message);
  setupTabOrder();
}

void ProjectQuestion::setupTabOrder() {
  if (m_design.saveLastInTabOrder)
    setTabOrder({m_pDiscardButton, m_pCancelButton, m_pSaveButton});
  else
    setTabOrder({m_pSaveButton, m_pDiscardButton, m_pCancelButton});
  // Save gets the focus in both orders, even where it comes last in the Tab order.
  if (getFrame()) getFrame()->setFocus(m_pSaveButton);
}

OverwriteProject::OverwriteProject(Frame* frame, Window* parent, TavroApp::TavroProject* project)
    : ProjectQuestion(frame, parent, project, String("Overwrite Project"), kDesign) {}

OverwriteProject::~OverwriteProject() = default;

SaveBeforeClosing::SaveBeforeClosing(Frame* frame, Window* parent, TavroApp::TavroProject* project)
    : ProjectQuestion(frame, parent, project, String("Save Project"), kDesign) {}

SaveBeforeClosing::~SaveBeforeClosing() = default;

// ---- Remove Audio ---------------------------------------------------------------------------------

RemoveAudio::RemoveAudio(Frame* frame, Window* parent, AudioEngine::AudioEngine* engine,
                         TavroApp::TavroProject* project)
    : TavroDialog(frame, parent, String("Remove Audio Dialog"), String("Remove Audio")),
      m_pEngine(engine),
      m_pProject(project) {
  m_pKeepButton = createButton(frame, this, String("Keep Button"), String("Keep"), ButtonOptionCheck);
  // Keep is not forwarded directly, unlike the other two buttons, because onKeep has to remove the
  // track before alternateRequested goes out.
  m_pKeepButton->clicked.connect(this, [this] { onKeep(); });
  m_pDeleteButton = createButton(frame, this, String("Delete Button"), String("Delete"), ButtonOptionNone);
  m_pDeleteButton->clicked.forwardTo(acceptRequested);
  m_pCancelButton = createButton(frame, this, String("Cancel Button"), String("Cancel"), ButtonOptionCross);
  m_pCancelButton->clicked.forwardTo(cancelRequested);
  m_pMessageLabel = new SaffronLabel(frame, this, String(kMessageLabelName), String(), checked_value<unsigned int>(),
                                     LayoutFactoryMade, checked_value<Point>(), checked_value<unsigned int>(),
                                     checked_value<String>());
  applyTextColor(*this, m_pMessageLabel);
  // This width is the limit that setTruncatedText later measures the message against.
  m_pMessageLabel->setFixedWidth(kLabelWidth);
  finishQuestion(*this, "Layout_RemoveAudioDialog");
}

RemoveAudio::~RemoveAudio() = default;

void RemoveAudio::onPaletteChanged() {
  TavroDialog::onPaletteChanged();
  applyTextColor(*this, m_pMessageLabel);
}

// The engine's current track must also be one of the project's, compared by identity, since
// removeTrack works only on tracks found in the project.
bool RemoveAudio::canAsk() const {
  if (!m_pEngine || !m_pProject) return false;
  const Controller::TavroClipController* current = m_pEngine->getCurrentTrack();
  if (!current) return false;
  for (const TavroApp::TavroProject::TrackPtr& track : m_pProject->getTracks())
    if (track.get() == current) return true;
  return false;
}

bool RemoveAudio::isInsideProjectFolder(const TavroApp::TavroProject& project, const Util::FilePath& file) {
  const Util::FolderPath folder = project.getProjectFolder();
  // Relative paths are refused because the comparison below needs both paths to start from the
  // root.
  if (folder.IsEmpty() || folder.IsRelative() || file.IsEmpty() || file.IsRelative()) return false;
  const std::string folderText = folder.GetPathString().StdString();
  const std::string fileText = file.GetPathString().StdString();
  // The spelling is compared first, so a path written outside the folder is refused without
  // touching the file system.
  if (!below(folderText, fileText)) return false;
  // A link inside the folder may lead out of it: the resolved paths must
  // agree wherever the folders exist.
  const std::string realFolder = resolvedPath(folderText.substr(0, folderText.size() - 1));
  const std::string realFile = resolvedPath(fileText);
  // When either path cannot be resolved, the result of the spelling test stands.
  if (realFolder.empty() || realFile.empty()) return true;
  // Resolved folders carry no closing slash except the root, yet below() demands one. With the
  // folder /p/song, a file /p/song/link/a.wav that resolves to /ext/a.wav is refused here.
  return below(realFolder == "/" ? realFolder : realFolder + "/", realFile);
}

// The pointer doesn't keep the track alive: use it only while another owner holds the track. It is
// null once the track is gone.
Controller::TavroClipController* RemoveAudio::getTrack() const { return m_track.lock().get(); }

String RemoveAudio::trackFileName() const {
  // The lock keeps the track alive while its file list is read. Only the first source file gives
  // the name.
  const std::shared_ptr<Controller::TavroClipController> track = m_track.lock();
  if (!track) return String();
  const Controller::SourceFiles files = track->getSourceFiles();
  return files.files.empty() ? String() : files.files.front().GetFileName();
}

void RemoveAudio::aboutToShow() {
  // Set before the message is built, because trackFileName reads it. The weak reference ties the
  // answer to this track, even if another becomes current meanwhile, without prolonging its life.
  m_track = m_pEngine ? m_pEngine->getCurrentTrackShared() : std::weak_ptr<Controller::TavroClipController>();
  m_message = String(kMessagePattern).Arg(trackFileName());
  setTruncatedText(m_pMessageLabel, m_message, EllipsisMode::End);
  setupTabOrder();
}

void RemoveAudio::setTruncatedText(Text* label, const String& text, EllipsisMode mode) {
  if (!label) return;
  label->setProperty<String>("ToolTip", text);
  const int width = label->getWidth();
  String shown = text;
  if (label->measureTextWidth(text) > width) {
    // Measures the sentence with a blank in place of the name; the name gets what remains. With a
    // width of 300 and a sentence of 180, it is shortened to 120. The text is rebuilt from
    // trackFileName, so callers must pass the message made from the same pattern.
    const int rest = label->measureTextWidth(String(kMessagePattern).Arg(String(" ")));
    shown = String(kMessagePattern).Arg(label->ellipsize(trackFileName(), width - rest, mode));
  }
  label->setText(shown);
  // Sets the width measured before the text changed, so the next showing has the same limit.
  label->setFixedWidth(width);
}

void RemoveAudio::setupTabOrder() {
  setTabOrder({m_pDeleteButton, m_pCancelButton, m_pKeepButton});
  if (getFrame()) getFrame()->setFocus(m_pDeleteButton);
}

void RemoveAudio::removeTrack(bool markFile) {
  // This reference keeps the track alive after the project lets go of it, as the comparison with
  // the engine's track at the end needs it.
  const std::shared_ptr<Controller::TavroClipController> track = m_track.lock();
  if (!track || !m_pProject) return;
  // The track itself, wherever it stands now: never whichever track holds
  // its old number.
  const std::vector<TavroApp::TavroProject::TrackPtr>& tracks = m_pProject->getTracks();
  unsigned index = 0;
  while (index < tracks.size() && tracks[index] != track) ++index;
  // The track may have left the project since the dialog was shown; then nothing is removed or
  // selected.
  if (index == tracks.size()) return;
  // Marking comes before the removal, while the track is still in the project.
  if (markFile && isInsideProjectFolder(*m_pProject, track->getOriginalFilePath()))
    m_pProject->markTrackRemoved(track);
  m_pProject->removeTrack(index);
  const unsigned left = m_pProject->getTrackCount();
  // Selects the track that moved into the gap, or else the new last one. Of three tracks, removing
  // index 1 selects index 1, formerly 2; removing index 2 also selects index 1.
  if (index < left)
    m_pProject->selectTrack(index, true);
  else if (left > 0)
    m_pProject->selectTrack(index - 1, true);
  else if (m_pEngine && m_pEngine->getCurrentTrackShared() == track)
    m_pEngine->setCurrentTrack(AudioEngine::AudioEngine::TrackPtr());  // no track left: none is current
}

void RemoveAudio::onKeep() {
  // The track is gone from the project before listeners hear of the choice, and its file is not
  // marked.
  removeTrack(false);
  alternateRequested();
}

bool RemoveAudio::onAccept() {
  // The result is true even if removeTrack found nothing left to remove.
  removeTrack(true);
  return true;
}

}  // namespace Dialog
}  // namespace UI
