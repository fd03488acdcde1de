// The instance's editor: opening through the build's factory, the host's
// editor requests, events posted to the editor and the rebuild that keeps
// its native window.
#include <sys/stat.h>

#include "PluginCore/FlagScope.h"
#include "PluginCore/Plugin.h"
#include "devtools/automation/TestAutomation.h"

using Util::FilePath;

namespace {

// Brackets a block with the token's Enter and Leave, so early returns and exceptions during
// opening or closing still leave it. The token is held by reference and must outlive the scope.
class EditorTokenScope {
 public:
  explicit EditorTokenScope(PluginUICodeToken& token) : token_(token) { token_.Enter(); }
  ~EditorTokenScope() { token_.Leave(); }
  EditorTokenScope(const EditorTokenScope&) = delete;
  EditorTokenScope& operator=(const EditorTokenScope&) = delete;

 private:
  PluginUICodeToken& token_;
};

// True only for a regular file: a directory or a failed stat counts as missing, while a symbolic
// link is followed to its target.
bool FileExists(const FilePath& path) {
  struct stat st;
  return ::stat(path.GetNativePathString().CStr(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// Opens without a previous window: the empty native state tells the factory that nothing is there
// to attach to.
bool Plugin::instantiateUI(void* parentView, int32_t x, int32_t y, uint32_t windowKind, uint32_t hostValue,
                           bool frameFlag, bool trackAllocations) {
  return instantiateUI(parentView, x, y, windowKind, hostValue, frameFlag, PluginEditorNativeState(),
                       trackAllocations);
}

// Answers false when an editor is already open or when the factory yields no canvas or no editor.
// An exception during setup undoes the opening and is passed on. Only a complete opening reaches
// OnEditorOpened.
bool Plugin::instantiateUI(void* parentView, int32_t x, int32_t y, uint32_t /*windowKind*/, uint32_t hostValue,
                           bool frameFlag, const PluginEditorNativeState& state, bool trackAllocations) {
  if (editor_) return false;
  EditorTokenScope scope(*token_);
  trackAllocations_ = trackAllocations;
  // Clears the tracking flag on every way out, the exception path included, so that tracking
  // covers the opening alone.
  struct TrackingOff {
    bool& flag;
    ~TrackingOff() { flag = false; }
  } trackingOff{trackAllocations_};

  // A later opening reuses the canvas, so the override message appears once per instance. If
  // creation fails, the pointer stays null and the next opening tries again.
  if (!editorCanvas_) {
    // The first UI of an instance starts the responder (when opted in), so
    // that the canvas and the main window register with it.
    TestAutomation::start(String("PLG:%1").Arg(factory_.GetDefinition().GetShortName()));
    editorCanvas_ = factory_.CreateEditorCanvas(*this);
    if (!editorCanvas_) return false;
    if (!resourceOverride_.IsEmpty())
      editorCanvas_->showMessage(
          String("Resource Directory"),
          String("The resource directory is overridden, so resources will be loaded from \"%1\" rather than from "
                 "the resource bundle. To clear this, type \"resourcedir\" with no additional arguments into the "
                 "plugin console, and press enter.")
              .Arg(resourceOverride_));
  }
  const int32_t position[2] = {x, y};
  editor_ = factory_.CreateEditor(*editorCanvas_, parentView, position, *this, state);
  if (!editor_) return false;
  try {
    editor_->finishInstantiation();
    editor_->setHostValue(hostValue, false);
    editor_->setFrameFlag(frameFlag);
    // The editor's own view is preferred, with the host's parent view as fallback. It is published
    // before show and onAttached, so events posted during those calls already have a target.
    void* view = editor_->getOwnNativeView();
    editorView_.store(view ? view : parentView);
    editor_->show();
    editor_->onAttached();
  } catch (...) {
    // The view is withdrawn before the editor is destroyed, so that other threads stop finding a
    // target first. The canvas stays for the next attempt.
    editorView_.store(nullptr);
    editor_.reset();
    refreshPending_ = false;
    throw;
  }
  OnEditorOpened();
  return true;
}

// Settings are saved while the editor still exists, then the view is withdrawn, and only then is
// the editor destroyed. Without an open editor nothing happens, not even the save.
void Plugin::CloseEditor(bool saveSettings) {
  if (!editor_) return;
  EditorTokenScope scope(*token_);
  if (saveSettings) SaveConfigParams();
  editorView_.store(nullptr);
  editor_.reset();
  // A refresh that was posted but never delivered would otherwise leave the flag set and block the
  // next editor's requests.
  refreshPending_ = false;
  GetDSPSet().Idle();
  Atomic::ScopedLock lock(retainedLock_);
  for (auto& pair : retainedPairs_) pair.second->Cancel();
  retainedPairs_.clear();
  returnFreedTurns_.store(2);
}

// Without an editor the result is a default geometry. The copied state shares ownership of the
// native window's state, which therefore outlives the editor that supplied it.
Plugin::EditorGeometry Plugin::RememberEditor() const {
  EditorGeometry g;
  if (!editor_) return g;
  g.parentView = editor_->getParentView();
  editor_->getFrameOrigin(g.x, g.y);
  g.hostValue = editor_->getHostValue();
  g.frameFlag = editor_->getFrameFlag();
  g.state = editor_->getNativeState();
  return g;
}

// The snapshot has to come before the close, which destroys its source. The window kind passed as
// 0 has no effect, since instantiateUI ignores it.
void Plugin::ReopenEditor() {
  if (!editor_) return;
  const EditorGeometry g = RememberEditor();
  CloseEditor(false);
  instantiateUI(g.parentView, g.x, g.y, 0, g.hostValue, g.frameFlag, g.state, false);
}

// The exchange consumes the request, so one request leads to one rebuild even if several callers
// arrive together. Configuration and state are reloaded whether or not an editor was open.
void Plugin::RunDeferredReopen() {
  bool expected = true;
  if (!deferredReopen_.compare_exchange_strong(expected, false)) return;
  const bool wasOpen = editor_ != nullptr;
  const EditorGeometry g = RememberEditor();
  {
    FlagScope rebuilding(rebuildingEditor_);
    CloseEditor(false);
  }
  keptElements_.clear();
  LoadConfigParams();
  if (!deferredState_.empty()) {
    // Swapping into a local empties the member before the restore runs, so the same bytes are not
    // applied twice.
    std::vector<uint8_t> state;
    state.swap(deferredState_);
    RestoreState(state.size(), state.data(), GetPluginDefinition().GetVersionNumber());
  }
  // Reopening comes last, so that the new editor is built on the reloaded configuration and state.
  if (wasOpen) instantiateUI(g.parentView, g.x, g.y, 0, g.hostValue, g.frameFlag, g.state, false);
}

void Plugin::InvalidateEditor() {
  if (editor_) editor_->invalidate();
}

// No editor counts as agreement: 0 is answered only when an open editor declines.
uint8_t Plugin::QueryEditor(void* block) {
  if (!editor_) return 1;
  return editor_->answerUIQuery(block) ? 1 : 0;
}

uint64_t Plugin::GetEditorNativeView() { return uint64_t(uintptr_t(editorView_.load())); }

void Plugin::SetEditorOrigin(int32_t x, int32_t y) {
  if (editor_) editor_->setFrameOrigin(x, y);
}

void Plugin::SetEditorSize(int32_t width, int32_t height) {
  if (editor_) editor_->resizeEditor(width, height);
}

// The handled byte is written in either case, so without a live editor the host reads 0 and not a
// leftover value.
void Plugin::ForwardKeyEvent(PluginKeyEvent& event) {
  PluginEditor* editor = LiveEditor();
  event.handled = editor && editor->forwardKeyEvent(event) ? 1 : 0;
}

void Plugin::ForwardMouseEvent(PluginMouseEvent& event) {
  PluginEditor* editor = LiveEditor();
  event.handled = editor && editor->forwardMouseEvent(event) ? 1 : 0;
}

// Relies on the published view and the canvas and leaves editor_ alone, which lets threads other
// than the UI thread call it. Kind 3 with data 1 travels as 0x0300000000000001.
bool Plugin::PostEditorEvent(unsigned kind, uint64_t data) {
  void* view = editorView_.load();
  if (!view) return false;
  // The canvas is made before the first view is published and lives until
  // the instance ends.
  PluginEditorCanvas* canvas = editorCanvas_.get();
  uint64_t word = 0;
  if (!canvas || !PackEditorEvent(kind, data, word)) return false;
  canvas->postEvent(view, word);
  return true;
}

// The flag is claimed before posting: set afterwards, it could be raised when the event had
// already been handled. A failed post gives the claim back, so a later request can try again.
void Plugin::RequestEditorRefresh() {
  if (!editorView_.load()) return;
  bool expected = false;
  if (!refreshPending_.compare_exchange_strong(expected, true)) return;
  if (!PostEditorEvent(kEditorEventRefresh, 0)) refreshPending_ = false;
}

void Plugin::TellEditorProcessingState(uint32_t slot, bool started, bool quiet) {
  if (slot == kPluginUISlot) {
    if (editor_) editor_->notifyProcessingState(started, !quiet);
    return;
  }
  // The processing thread never waits for the UI section: while the UI
  // thread holds it (it may be closing the editor) the value goes straight
  // to the event queue, without the editor's on-the-spot hook.
  Atomic::CriticalSection* ui = GetThreadController().GetUISection().get();
  if (ui->TryLock()) {
    if (editor_) editor_->postProcessingState(started);
    ui->Unlock();
  } else {
    PostEditorEvent(kEditorEventProcessingState, started ? 1 : 0);
  }
}

// A host that declines yields 0, whatever it may have written, so callers cannot tell that from a
// true zero.
double Plugin::GetHostProcessingSeconds() {
  double seconds = 0;
  if (CallHost(kHostProcessingSeconds, kPluginUISlot, &seconds) != kPluginDone) return 0;
  return seconds;
}

double Plugin::GetHostUISeconds() {
  double seconds = 0;
  if (CallHost(kHostUISeconds, kPluginUISlot, &seconds) != kPluginDone) return 0;
  return seconds;
}

// The message needs the canvas, so an instance whose editor was never opened fails silently with
// false.
bool Plugin::OpenHelp(checked_value<int> topic, unsigned count, const Util::HelpTopic* table) {
  const checked_value<FilePath> path = GetHelpFilePath();
  if (path.valid() && FileExists(path.get()))
    return Util::OpenHelpPage(GetEditorView(), path.get(), topic, count, table);
  const PluginDefinition& d = GetPluginDefinition();
  if (editorCanvas_)
    editorCanvas_->showMessage(
        String("Help Not Found"),
        String("The help file (%1) was not found. Please reinstall %2 in order to access its help file.")
            .Arg(path.valid() ? path.get().GetPathString() : String())
            .Arg(d.GetProductName()));
  return false;
}

// Opens the file as a whole, without a topic; when it is missing, OpenHelp is called for its
// message.
bool Plugin::ShowHelp() {
  const checked_value<FilePath> path = GetHelpFilePath();
  if (path.valid() && FileExists(path.get())) return Util::OpenURL(path.get().GetPathString(), true);
  return OpenHelp(checked_value<int>(), 0, nullptr);
}
