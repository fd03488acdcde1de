/*
 * Binds a plug-in instance to a native host window and to the frame its editor draws in. The
 * constructor adopts the window held in a passed native state or opens a new one, then hooks up
 * idle, key and custom event callbacks; finishInstantiation has to follow before anything is drawn
 * or ticked. Words posted through the canvas object come back in handleCustomEvent, which unpacks
 * them and calls the build's hooks. The native state is shared with whoever asks for it, so the
 * window can outlive the editor, and the destructor must undo the hooks. Console and automation
 * requests run through the same object and read the plug-in, its definition and the frame.
 */
#include "ui/panels/plugin-window/MainPluginWindow.h"

#include <sys/utsname.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "PluginCore/HostParamSet.h"
#include "PluginCore/Plugin.h"
#include "app-frame/Analytics.h"
#include "app-frame/CommandManager.h"
#include "TsBase/Util/Clock.h"
#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/SystemInfo.h"
#include "controller/KeyValueCoding.h"
#include "dsp/chain/AutoDSPSet.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/InlineEditor.h"
#include "ui/cocoa/MessageBox.h"
#include "ui/cocoa/MainLoop.h"
#include "ui/cocoa/PlatformHostWindow.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/cocoa/WindowPeer.h"
#include "ui/core/Canvas.h"
#include "ui/core/CanvasUICodeToken.h"
#include "ui/core/Frame.h"
#include "ui/graphics/DIBSection.h"
#include "ui/graphics/MemoryDrawContext.h"
#include "ui/widgets/controls/PulseOverlayTimer.h"

namespace UI {

namespace {

// The canvas's side of the instance's UI code token.
class PluginCanvasToken : public CanvasUICodeToken {
 public:
  // Shares ownership of the instance's token, so the section handed out by getLock stays valid for
  // as long as the canvas holds this wrapper. Canvas code and other holders of the same token thus
  // take turns on one lock.
  explicit PluginCanvasToken(std::shared_ptr<PluginUICodeToken> token) : token_(std::move(token)) {}
  Atomic::CriticalSection* getLock() override { return &token_->GetSection(); }
  void acquire() override { token_->Enter(); }
  void release() override { token_->Leave(); }

 private:
  std::shared_ptr<PluginUICodeToken> token_;
};

const PluginDefinition& definitionOf(Plugin& plugin) { return plugin.GetFactory().GetDefinition(); }

}  // namespace

// ---- Native state ---------------------------------------------------------------------------

MainPluginWindowNativeState::MainPluginWindowNativeState() = default;
// Defined here and not in the header because deleting the unique_ptr needs the complete HostWindow
// type, which the header only forward declares.
MainPluginWindowNativeState::~MainPluginWindowNativeState() = default;

// Gives null both for an empty state and for a state of another class; the constructor then opens
// a new window. A match shares ownership with the caller's pointer and copies no state.
std::shared_ptr<MainPluginWindowNativeState> windowStateOf(const PluginEditorNativeState& state) {
  return std::dynamic_pointer_cast<MainPluginWindowNativeState>(state);
}

// ---- The core's canvas ------------------------------------------------------------------------

PluginEditorCanvasImpl::PluginEditorCanvasImpl(Plugin& plugin) {
  const PluginDefinition& d = definitionOf(plugin);
  canvas_.reset(new Canvas(d.GetShortName(), int(d.GetVersionNumber()), 0, String(), String("UI/Layout"),
                           Canvas::Options(plugin.GetSupportFolder().GetPathString())));
  canvas_->setUICodeToken(std::make_shared<PluginCanvasToken>(plugin.GetUICodeToken()));
}

PluginEditorCanvasImpl::~PluginEditorCanvasImpl() = default;

// The packed word travels in the pointer argument of the native event and is never dereferenced as
// an address. handleCustomEvent gets it back as its word and splits it into kind and data.
void PluginEditorCanvasImpl::postEvent(void* nativeView, uint64_t word) {
  Native::postCustomEvent(static_cast<Native::NativeView*>(nativeView), nullptr, 0, kPluginEditorEventId,
                          reinterpret_cast<void*>(uintptr_t(word)));
}

void PluginEditorCanvasImpl::pump() { Native::getPlatformSupport().getMainLoop().turn(false); }

void PluginEditorCanvasImpl::showMessage(const String& title, const String& text) {
  Native::showMessage(nullptr, title, text);
}

Native::NativeView* PluginEditorCanvasImpl::parentViewFor(void* hostParent) {
  const uintptr_t handle = reinterpret_cast<uintptr_t>(hostParent);
  if (handle == 0) return nullptr;
  // The lookup inserts an empty entry for a new handle, which the next line fills, so asking twice
  // for one handle gives the same view. The map keeps ownership: MainPluginWindow stores the
  // returned pointer raw and relies on this object living longer than the window.
  std::unique_ptr<Native::NativeView>& view = parents_[handle];
  if (!view) view.reset(new Native::ForeignView(handle));
  return view.get();
}

std::unique_ptr<PluginEditorCanvas> createPluginEditorCanvas(Plugin& plugin) {
  return std::unique_ptr<PluginEditorCanvas>(new PluginEditorCanvasImpl(plugin));
}

// The cast is unchecked, so the argument must be a PluginEditorCanvasImpl; another implementation
// of the interface would be undefined behaviour.
Canvas& canvasOf(PluginEditorCanvas& canvas) { return static_cast<PluginEditorCanvasImpl&>(canvas).getCanvas(); }

// ---- Construction and teardown ------------------------------------------------------------------

MainPluginWindow::MainPluginWindow(Canvas& canvas, Native::NativeView* parentView, const int32_t* position,
                                   Plugin& plugin, const std::shared_ptr<MainPluginWindowNativeState>& nativeState)
    : Object(String("Main Window")),
      canvas_(canvas),
      plugin_(plugin),
      parentView_(parentView),
      nativeState_(nativeState) {
  const PluginDefinition& d = definitionOf(plugin);
  // A null position means the top-left corner 0, 0.
  const int x = position ? position[0] : 0;
  const int y = position ? position[1] : 0;
  const int width = int(d.GetEditorWidth());
  const int height = int(d.GetEditorHeight());

  origin_ = Point(x, y);
  // Rect takes left, right, top, bottom with inclusive edges, hence the -1: an editor 800 by 600
  // covers 0 to 799 and 0 to 599. The frame's own rectangle starts at 0, 0, while the offset in
  // the parent is passed separately as origin_.
  frame_ = new DSPFrame(&canvas, origin_, &plugin, String("MainPluginWindow Frame"),
                        Rect(0, width - 1, 0, height - 1), this);

  if (nativeState_) {
    // An adopted window only receives the new frame. It is not opened again, so the position,
    // parent and style used in the other branch are not applied to it here.
    hostWindow_ = nativeState_->hostWindow.get();
    if (hostWindow_) hostWindow_->setFrame(frame_);
  } else {
    nativeState_ = std::make_shared<MainPluginWindowNativeState>();
    nativeState_->hostWindow.reset(Native::createHostWindow(&canvas, String("Main Window HostWindow"), frame_));
    hostWindow_ = nativeState_->hostWindow.get();
    Native::HostWindowStyle style;
    style.resizable = true;
    style.maximizable = false;
    style.minimizable = true;
    style.closable = true;
    hostWindow_->open(nullptr, parentView, String("%1 HostWindow").Arg(d.GetModuleID()),
                      Rect(x, x + width - 1, y, y + height - 1), false, true, style, parentView == nullptr);
  }
  // Both pointers refer to one state object. getNativeState hands out this one, and a copy of it
  // keeps the native window alive after this editor is destroyed.
  keptState_ = nativeState_;
  if (hostWindow_ && hostWindow_->getFrame() != frame_) {
    // A kept state whose window is gone: the frame stays ours.
    hostWindow_ = nullptr;
  }

  if (hostWindow_) {
    hostWindow_->setIdleCallback([this] { idleTick(); });
    hostWindow_->setKeyHandlers(this, this);
    // Carries an optional unsigned limit over to an optional int: a definition with a minimum
    // width of 400 passes a valid 400, while an unset limit stays invalid and does not turn into
    // 0.
    const auto limit = [](checked_value<uint32_t> v) {
      return v.valid() ? checked_value<int>(int(v.get())) : checked_value<int>();
    };
    hostWindow_->setMinWidth(limit(d.GetMinEditorWidth()));
    hostWindow_->setMinHeight(limit(d.GetMinEditorHeight()));
    hostWindow_->setMaxWidth(limit(d.GetMaxEditorWidth()));
    hostWindow_->setMaxHeight(limit(d.GetMaxEditorHeight()));
    // The limits reach a window of our own as its size hints.
    if (hostWindow_->hasOwnWindow()) hostWindow_->setResizable(hostWindow_->getStyle().resizable, true);
    hostWindow_->applyMinimumSize();
  }

  canvas_.setKeyFallbackFrame(frame_);
  // The canvas can serve several editors in turn, so the key is registered only while nothing
  // answers to it. A DSP set without key-value coding is left unregistered.
  if (canvas_.valueForKey(String("dsp")).empty()) {
    if (auto* kvc = dynamic_cast<Controller::KeyValueCoding*>(&plugin_.GetDSPSet()))
      canvas_.registerKeyValueObject(String("dsp"), kvc);
  }

  pulseTimer_ = new PulseOverlayTimer(frame_, nullptr, String("MainPluginWindow Pulse Overlay Timer"));

  if (hostWindow_)
    hostWindow_->setCustomEventHandler(
        [this](unsigned long id, unsigned long word) { return handleCustomEvent(id, word); }, {kPluginEditorEventId});

  plugin_.GetDSPSet().ApplyPendingChanges();
  TestAutomation::registerMainPluginWindow(this);
  // The manager works on this object as its delegate, which is why the destructor resets it
  // explicitly while the window's members still exist.
  consoleManager_.reset(new ConsoleCommand::Manager(*this));
  connectUsageSender();
}

void MainPluginWindow::connectUsageSender() {
  const PluginDefinition& d = definitionOf(plugin_);
  const checked_value<String> domain = d.GetAnalyticsBundle();
  Command::CommandManager* commands = canvas_.getCommandManager();
  // Reports need all three: permission in the definition, a named store and a command manager on
  // the canvas. If one is missing, usageSender_ stays null, so callers of getUsageSender have to
  // expect null.
  if (!d.GetAnalyticsEnabled() || !domain.valid() || !commands) return;
  Util::ConfigFile store(domain.get());
  usageSender_ = Analytics::CreateAnalyticsManager(d.GetDisplayName(), d.GetVersionString(), d.GetTrackingID(), store,
                                                   true);
  // Tracked by this window: a closed editor leaves no handler behind.
  Analytics::ConnectAnalyticsCommands(*commands, usageSender_, domain.get(), this);
}

MainPluginWindow::~MainPluginWindow() {
  // The callbacks capture this, and the host window may live on in a state held elsewhere. They
  // are removed first so that no tick, key or event reaches a half-destroyed editor.
  if (hostWindow_) {
    hostWindow_->setCustomEventHandler(Native::HostWindow::CustomEventHandler(), {});
    hostWindow_->setIdleCallback(nullptr);
    hostWindow_->setKeyHandlers(nullptr, nullptr);
  }
  // Another window may have become the fallback since, and its registration must survive this
  // teardown.
  if (canvas_.getKeyFallbackFrame() == frame_) canvas_.setKeyFallbackFrame(nullptr);
  // The frame is let go on exactly one path. A host window that still shows it is told to drop it;
  // with no host window, or one that shows a different frame, it still belongs to this object and
  // is deleted directly.
  if (hostWindow_ && hostWindow_->getFrame() == frame_)
    hostWindow_->setFrame(nullptr);
  else
    delete frame_;
  frame_ = nullptr;
  pulseTimer_ = nullptr;
  TestAutomation::unregisterMainPluginWindow(this);
  consoleManager_.reset();
  // Dropping the references comes last because the steps above still use hostWindow_, which points
  // into this state. If nobody else holds the state, the native window is deleted here.
  keptState_.reset();
  nativeState_.reset();
}

// ---- Signals --------------------------------------------------------------------------------------

Signal<>& MainPluginWindow::initialised() {
  // The returned reference stays valid until the editor is destroyed, as the signal is created
  // once and not replaced. Use hasInitialisedSignal to ask without creating it.
  if (!initialised_) initialised_.reset(new Signal<>());
  return *initialised_;
}

Signal<unsigned, bool>& MainPluginWindow::presetCommandRequested() {
  if (!presetCommandRequested_) presetCommandRequested_.reset(new Signal<unsigned, bool>());
  return *presetCommandRequested_;
}

Signal<String>& MainPluginWindow::consoleCommandReceived() {
  if (!consoleCommandReceived_) consoleCommandReceived_.reset(new Signal<String>());
  return *consoleCommandReceived_;
}

// ---- The core's side ------------------------------------------------------------------------------

void MainPluginWindow::finishInstantiation() {
  // A separate step from the constructor, because a virtual call made there would not reach the
  // build's override. Content has to exist before listeners are told and refresh fills it in.
  onInit();
  initialised()();
  refresh();
  // Drawing is enabled only after refresh, so the frame does not paint content that has no values
  // yet. The idle timer starts last for the same reason: its ticks may call onIdle, which can rely
  // on finished content.
  frame_->setDrawEnabled(true);
  if (hostWindow_ && hostWindow_->getFrame()) hostWindow_->startIdleTimer(int(getIdleInterval()));
}

void MainPluginWindow::show() {
  // Calling this on a visible window does nothing, and neither does calling it without a host
  // window or before the native view exists.
  if (hostWindow_ && hostWindow_->getNativeView() && !hostWindow_->isVisible()) hostWindow_->show(false);
}

void MainPluginWindow::setHostValue(uint32_t value, bool flag) {
  if (!hostWindow_) return;
  // Stored in the shared state and not in this object, so the next editor that adopts the window
  // reads the same value. Without a host window the value is dropped and getHostValue answers 0.
  nativeState_->hostValue = value;
  nativeState_->hostFlag = flag;
}

uint32_t MainPluginWindow::getHostValue() const { return hostWindow_ ? nativeState_->hostValue : 0; }

void* MainPluginWindow::getParentView() const {
  return parentView_ ? reinterpret_cast<void*>(uintptr_t(parentView_->getNativeHandle())) : nullptr;
}

void* MainPluginWindow::getOwnNativeView() const { return hostWindow_ ? hostWindow_->getNativeView() : nullptr; }

void MainPluginWindow::getFrameOrigin(int32_t& x, int32_t& y) const {
  x = origin_.x;
  y = origin_.y;
}

void MainPluginWindow::setFrameOrigin(int32_t x, int32_t y) {
  origin_ = Point(x, y);
  // Inside the host's window the native child window moves with it.
  if (Native::WindowPeer* peer = embeddedPeer()) {
    // Only the position changes; the size is taken from the current geometry. Moving a 400 by 300
    // child to 10, 20 gives the inclusive edges 10 to 409 and 20 to 319. Without an embedded child
    // only origin_ is updated.
    const Rect r = peer->getGeometry();
    peer->setGeometry(Rect(x, x + r.width() - 1, y, y + r.height() - 1));
  }
}

void MainPluginWindow::resizeEditor(int32_t width, int32_t height) {
  // An embedded child keeps its top-left corner and gets new right and bottom edges, while a
  // window of our own is sized by its content area.
  if (Native::WindowPeer* peer = embeddedPeer()) {
    const Rect r = peer->getGeometry();
    peer->setGeometry(Rect(r.left, r.left + width - 1, r.top, r.top + height - 1));
  } else if (hostWindow_) {
    hostWindow_->setContentSize(Size(width, height));
  }
  // The hook runs even when there was no native window to resize, so a build can lay out its
  // content in that case too.
  onResized(width, height);
}

Native::WindowPeer* MainPluginWindow::embeddedPeer() const {
  // Needs a host window without a top-level window of its own and with a native view already
  // created. The cast below can fail as well, so callers must test the result for null.
  if (!hostWindow_ || hostWindow_->hasOwnWindow() || !hostWindow_->getNativeView()) return nullptr;
  auto* platformHost = dynamic_cast<Native::PlatformHostWindow*>(hostWindow_);
  return platformHost ? platformHost->getPeer() : nullptr;
}

void MainPluginWindow::invalidate() {
  const Size& s = frame_->getSize();
  frame_->invalidateRect(Rect(0, s.width - 1, 0, s.height - 1));
}

bool MainPluginWindow::answerUIQuery(void*) { return true; }

// The test host's automation request reaches every editor, through this
// window's own requests ("Paint <scale>" among them) and a subclass's.
bool MainPluginWindow::handleHostMessage(uint32_t code, uint32_t size, void* data) {
  return TestAutomation::answerHostMessage(*this, code, size, data);
}

bool MainPluginWindow::forwardKeyEvent(const PluginKeyEvent& event) {
  // The third value is cut to its low byte and read as signed, so 0xE9 arrives as -23.
  return frame_->handleKeyEvent(event.values[0], event.values[1], static_cast<signed char>(event.values[2] & 0xFF),
                                event.values[3], event.flag != 0);
}

bool MainPluginWindow::forwardMouseEvent(const PluginMouseEvent& event) {
  // The event's own coordinates are ignored when it asks for the current position; the frame's
  // last known mouse position is used instead.
  const Point at = event.useCurrentPosition ? frame_->getMousePosition() : Point(event.x, event.y);
  return frame_->handleMouseEvent(event.type, at, event.flags, int(event.value));
}

void MainPluginWindow::onParamChanged(DSP::Element*, const String&) {}

void MainPluginWindow::notifyProcessingState(bool value, bool flag) { onProcessingStateChanged(value, flag); }

void MainPluginWindow::postProcessingState(bool value) {
  // Unlike notifyProcessingState, which calls the changed hook at once, this calls the changing
  // hook now and leaves the changed hook to the posted event. handleCustomEvent then passes flag
  // as false.
  onProcessingStateChanging(value);
  plugin_.PostEditorEvent(kEditorEventProcessingState, value ? 1 : 0);
}

// ---- Keys, idle and events ------------------------------------------------------------------------

bool MainPluginWindow::handleKeyMessage(int nStage, unsigned uKind, unsigned uKeyCode, signed char cCharacter,
                                        unsigned uModifiers, bool bRepeat, bool& bSwallow) {
  return onKeyMessage(nStage, uKind, uKeyCode, cCharacter, uModifiers, bRepeat, bSwallow);
}

void MainPluginWindow::idleTick() {
  // A stale editor skips the whole tick, the DSP set's idle work included.
  if (plugin_.IsEditorStale()) return;
  // Runs on each tick, whereas onIdle below is held to at least kIdleMs between calls.
  plugin_.GetDSPSet().Idle();
  // Truncation to 32 bits is intended. With a last call at 4294967290 and now at 30, the unsigned
  // difference is 36, so onIdle still runs on time.
  const uint32_t now = clock_ ? clock_() : uint32_t(Util::GetTimeMs());
  // Differences modulo 2^32 survive the clock's wrap.
  if (uint32_t(now - lastIdleMs_) >= kIdleMs) {
    // Set to the present time and not advanced by kIdleMs, so a long pause leads to one onIdle
    // call and no burst to catch up. After a call at 100, a tick at 120 is too early; one at 140
    // calls again and stores 140.
    lastIdleMs_ = now;
    onIdle();
  }
}

unsigned long MainPluginWindow::handleCustomEvent(unsigned long id, unsigned long word) {
  // Events with another id are ignored before their word is unpacked, since it need not have this
  // layout.
  if (id != kPluginEditorEventId) return 0;
  unsigned kind = 0;
  uint64_t data = 0;
  UnpackEditorEvent(word, kind, data);
  switch (kind) {
    case kEditorEventRefresh:
      // Cleared before refresh runs, so a request that arrives during the refresh is not wiped out
      // along with the one being served.
      plugin_.ClearEditorRefreshPending();
      refresh();
      break;
    case kEditorEventProcessingState:
      onProcessingStateChanged(data != 0, false);
      break;
    default:
      // The hook's return value is dropped; the caller gets 0 for this kind like for the others.
      onCustomEvent(kind, data);
      break;
  }
  return 0;
}

// ---- Console, help, opacity -------------------------------------------------------------------

void MainPluginWindow::openConsolePrompt() {
  Native::InlineEditRequest request;
  request.frame = frame_;
  request.centre = Point(100, 10);
  request.width = checked_value<int>(150);
  request.text = String();
  // The request is both input and output: the typed line comes back in its text field and is
  // executed only when the edit call reports success.
  if (Native::editTextInline(request)) executeConsoleCommand(request.text);
}

void MainPluginWindow::showHelp(int topic) {
  // Without a topic table nothing happens at all; onHelpUnavailable is called only when a table
  // exists and the plug-in could not open the topic.
  if (helpTopicCount_ == 0 || !helpTopics_) return;
  if (!plugin_.OpenHelp(checked_value<int>(topic), helpTopicCount_, helpTopics_)) onHelpUnavailable(String());
}

void MainPluginWindow::setHelpTopics(unsigned count, const Util::HelpTopic* table) {
  // Only the pointer is kept, so the table must stay alive as long as help can be shown, and count
  // must match its length.
  helpTopicCount_ = count;
  helpTopics_ = table;
}

unsigned MainPluginWindow::alphaForPercent(float percent) {
  // Half a unit is added towards the sign and the cast below then truncates, which rounds to
  // nearest. For 50 percent, 127.5 becomes 128.0 and gives 128; for 100 percent, 255.5 gives 255.
  const double product = double(percent) / 100.0 * 255.0;
  const double rounded = product < 0 ? product - 0.5 : product + 0.5;
  // Out-of-range products (more than 100 %, negative, not a number) give 255.
  if (!(rounded > -1.0 && rounded < 256.0)) return 255;
  // The range test has to come before this cast, since converting NaN or a huge double to an
  // integer is undefined. Truncation goes towards zero, so a slightly negative input such as -0.1
  // percent, rounded to -0.755, ends as 0.
  const int64_t whole = int64_t(rounded);
  return whole < 0 || whole > 255 ? 255u : unsigned(whole);
}

void MainPluginWindow::setOpacity(float percent) {
  const unsigned alpha = alphaForPercent(percent);
  // Compares the 8-bit result and not the percentage, so small changes that round to the same
  // alpha cause no native call.
  if (alpha == opacity_) return;
  // Remembered even if the native window is not touched below, so getOpacity reports the requested
  // value for an embedded editor too.
  opacity_ = uint8_t(alpha);
  // Only a window of our own: inside the host's window the host decides.
  if (!hostWindow_ || parentView_ || !hostWindow_->getNativeView()) return;
  Native::setWindowAlpha(hostWindow_->getNativeView(), alpha);
}

// ---- Console delegate ---------------------------------------------------------------------------

Util::ConfigFile* MainPluginWindow::getConfigFile() { return &plugin_.GetPreferences(); }

String MainPluginWindow::getVersionString() {
  const PluginDefinition& d = definitionOf(plugin_);
  const bool sa = plugin_.GetHostFormat() == kHostFormatSA;
  // The text has three lines, each ended by a newline: plug-in, host application, then operating
  // system and processor. The hook suffix on the second line appears only for the SA host format.
  String text = String("%1%2 %3\n").Arg(d.GetModuleID()).Arg(String(" Advanced")).Arg(plugin_.GetVersionText(false));
  text += String("%1%2 %3\n")
              .Arg(Util::GetApplicationName())
              .Arg(sa ? String(" SA Hook") : String())
              .Arg(Util::GetApplicationVersion());
  text += String("%1 %2\n").Arg(Util::GetOSVersionString()).Arg(processorText());
  return text;
}

void MainPluginWindow::addBugReportFields(std::map<String, String>& report) {
  const PluginDefinition& d = definitionOf(plugin_);
  // Writes its four keys by assignment, replacing earlier values under them and leaving the
  // report's other entries alone.
  report[String("build")] = String("%1").Arg(d.GetBuildNumber());
  report[String("format")] = plugin_.GetHostFormatName();
  report[String("host")] = Util::GetApplicationName();
  report[String("version")] = d.GetVersionString();
}

void MainPluginWindow::handlePresetCommand(int action, bool flag) { presetCommandRequested()(unsigned(action), flag); }

void MainPluginWindow::handleConsoleCommand(const String& text) { consoleCommandReceived()(text); }

void MainPluginWindow::showPaletteEditor() {
  Frame* frame = getCurrentFrame();
  canvas_.openPaletteEditor(frame ? frame->getRootWindow() : nullptr);
}

void MainPluginWindow::setResourceDirectory(const checked_value<Util::FolderPath>& folder) {
  plugin_.SetResourceOverrideFolder(folder.valid() ? folder.get().GetPathString() : String());
}

DSP::DSPSetBase* MainPluginWindow::getDSPSet() {
  // A plug-in's set is mostly a view of the transform's full set.
  DSP::PluginDSPSet& set = plugin_.GetDSPSet();
  // The full set is preferred when there is one. Otherwise the view itself is tried, and the
  // answer is null if it is not a DSPSetBase.
  if (DSP::DSPSetBase* full = set.GetUnderlyingSet()) return full;
  return dynamic_cast<DSP::DSPSetBase*>(&set);
}

DSP::ParamSetImpl* MainPluginWindow::getParamSet() { return dynamic_cast<DSP::ParamSetImpl*>(&plugin_.GetParamSet()); }

Frame* MainPluginWindow::getFrame() { return getCurrentFrame(); }

// With a host window this is whatever frame it shows at the moment, which can differ from frame_
// or be null; callers such as showPaletteEditor test for that.
Frame* MainPluginWindow::getCurrentFrame() const { return hostWindow_ ? hostWindow_->getFrame() : frame_; }

void MainPluginWindow::executeConsoleCommand(const String& command) { consoleManager_->executeCommand(command); }

std::shared_ptr<Native::DIBSection> MainPluginWindow::paintInto(float scale) {
  if (!frame_) return nullptr;
  MemoryDrawContext dc("Editor Paint");
  const Size size = frame_->getSize();
  const Rect bounds(0, size.width - 1, 0, size.height - 1);
  // The context is sized in frame units with the scale given separately, so the drawing code below
  // keeps using unscaled coordinates.
  dc.setSize(size, scale);
  dc.setClip(bounds);
  dc.setOrigin(Point(0, 0));
  if (frame_->getBackgroundColor().valid()) dc.fillRect(bounds, 1, frame_->getBackgroundColor().get(), 255);
  for (Window* w : frame_->getTopLevelWindows()) {
    // Windows that would leave no trace are skipped: null entries, hidden ones and those with an
    // effective alpha of 0.
    if (!w || !w->isVisible() || w->getEffectiveAlpha() == 0) continue;
    w->drawChild(dc, w);
    // Drawing a window can leave its own clip and origin in the context. Both are reset so that
    // the next window starts from the whole frame.
    dc.setClip(bounds);
    dc.setOrigin(Point(0, 0));
  }
  return dc.getDIBSection();
}

bool MainPluginWindow::handleAutomationRequest(const String& request, Window*,
                                               TestAutomation::RPCResponse& response) {
  const std::string text = request.StdString();
  if (text.rfind("Paint ", 0) == 0) {
    // Parsing starts after the six characters of the prefix, so "Paint 2" gives 2. Text that is no
    // number gives 0, which fails the test below and paints at 1.
    const float scale = std::strtof(text.c_str() + 6, nullptr);
    // NaN, Inf and silly sizes paint at 1.
    const std::shared_ptr<Native::DIBSection> pixels =
        paintInto(std::isfinite(scale) && scale > 0 && scale <= 4 ? scale : 1.0f);
    unsigned lit = 0;
    uint32_t sum = 0;
    if (pixels)
      for (int y = 0; y < pixels->getHeight(); ++y)
        for (int x = 0; x < pixels->getWidth(); ++x) {
          const uint32_t p = pixels->row(y)[x];
          // The top byte is masked out, so a pixel of 0xFF000000 does not count as lit, though it
          // still enters the sum.
          if ((p & 0x00FFFFFFu) != 0) ++lit;
          // Multiplying before adding makes the sum depend on pixel order: values 1 then 2 give
          // 33, while 2 then 1 give 63. Unsigned overflow wraps, so the result is well defined for
          // a picture of any size.
          sum = sum * 31u + p;
        }
    // If nothing could be painted, the four numbers are all 0 and the request still counts as
    // answered.
    response.setUInt(pixels ? unsigned(pixels->getWidth()) : 0u, "Paint Width");
    response.setUInt(pixels ? unsigned(pixels->getHeight()) : 0u, "Paint Height");
    response.setUInt(lit, "Lit Pixels");
    response.setUInt(sum, "Paint Sum");
    return true;
  }
  if (request != String("GetPluginInfo")) return false;
  const PluginDefinition& d = definitionOf(plugin_);
  response.setUInt(d.GetBuildNumber(), "BuildNumber");
  response.setString(d.GetFullName().CStr(), "FullName");
  response.setString(d.GetModuleID().CStr(), "ShortName");
  response.setUInt(d.GetVersionNumber(), "VersionNumber");
  response.setFloat("DSP seconds", float(plugin_.GetHostProcessingSeconds()));
  response.setFloat("UI seconds", float(plugin_.GetHostUISeconds()));
  return true;
}

// ---- System texts ---------------------------------------------------------------------------------

String processorText() {
  struct utsname name;
  // A failed call leaves the structure without usable content, so an empty text is returned and
  // the version text simply ends without a processor name.
  if (::uname(&name) != 0) return String();
  return String(name.machine);
}

}  // namespace UI

