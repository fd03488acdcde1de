/*
 * Builds the main window out of its controllers, views and extra host windows, and joins the
 * engine, the project and the history to them through signals. Once it stands, work arrives from
 * those signals, from an idle timer that polls tasks and the engine, and from slices posted to the
 * main loop. The largest job is a change of sample rate: the suite panel is retired, a picture
 * stands in for it, and a successor is built over many turns. m_tornDown, m_setReady and
 * m_rebuildStep carry that job from turn to turn. Creation order, deletion order and the spans in
 * which the dirty-flag command is off all matter.
 */
#include "app/mainwindow/MainWindow.h"

#include "TsBase/Util/FreedPages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iterator>

#include "TsBase/Util/CheckedMath.h"
#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/Exception.h"
#include "TsBase/Util/Path.h"
#include "app-frame/CommandManager.h"
#include "app-frame/TaskMaster.h"
#include "app-frame/Updater.h"
#include "app-frame/application/Application.h"
#include "app/controllers/DialogController.h"
#include "app/controllers/ExportDialogController.h"
#include "app/controllers/FileTagDialogController.h"
#include "app/controllers/MenuController.h"
#include "app/controllers/PlayHeadController.h"
#include "app/controllers/SessionClipsController.h"
#include "app/controllers/TransportController.h"
#include "app/dialogs/AppOption.h"
#include "app/dialogs/DialogViews.h"
#include "app/dialogs/PresetGroup.h"
#include "app/dialogs/UserMessage.h"
#include "app/engine/AudioEngine.h"
#include "app/engine/EngineHistoryTrim.h"
#include "app/engine/TavroDSP.h"
#include "app/mainwindow/ApplicationVersion.h"
#include "app/mainwindow/Commands.h"
#include "app/mainwindow/MenuBar.h"
#include "app/mainwindow/UpdateCheck.h"
#include "app/project/TavroProject.h"
#include "app/session/SelectionOverlay.h"
#include "app/session/SessionClipsView.h"
#include "app/session/TavroAppKeyboardHandler.h"
#include "app/session/TransportState.h"
#include "app/session/TransportView.h"
#include "app/session/WaveformNavigationView.h"
#include "controller/KeyValueCoding.h"
#include "controller/ParamConfigFile.h"
#include "controller/ParamMemory.h"
#include "devtools/ConsoleCommand.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/TavroDSPSet.h"
#include "dsp/chain/TavroPluginInstantiator.h"
#include "PluginCore/Preset/AppPresetHub.h"
#include "dsp/element/ElementDispatcher.h"
#include "PluginCore/UI/Model/AppHistoryDelegate.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/MainLoop.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/ScreenPlacement.h"
#include "ui/core/SimpleTimer.h"
#include "ui/core/WindowFactory.h"
#include "ui/graphics/DIBSection.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/MemoryDrawContext.h"
#include "ui/graphics/RectMath.h"
#include "ui/panels/history/HistoryAdaptor.h"
#include "ui/panels/history/TavroAppHistoryWindow.h"
#include "ui/panels/main-window/TavroMainWindow.h"
#include "ui/panels/modules/ModuleWindowTypes.h"
#include "ui/panels/multiband/BackgroundImageWindow.h"
#include "ui/views/audio-canvas/AudioCanvas.h"
#include "ui/views/audio-canvas/AudioUpdater.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/PulseOverlayTimer.h"
#include "ui/widgets/product/TavroPalette.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/product/TavroRegistry.h"
#include "ui/widgets/saffron/SaffronProperMenu.h"
#include "ui/widgets/saffron/SaffronRegistry.h"

namespace UI {

namespace {

const char* const kGlobalElement = "Global";
const char* const kDirtyFlagCommand = "Session.Update Global Dirty Flag";
const char* const kPlayheadFollows = "PlayheadFollowsPlayback";
const char* const kLayoutName = "Layout_App_MainWindow";
// An interval of 30 ms allows about 33 idle ticks a second, one of 33 ms about 30 redraws.
const unsigned kIdleIntervalMs = 30;
const unsigned kRedrawIntervalMs = 33;

// The preferences as the host windows keep them: shared when the store is
// the application's, else a view that does not own it.
std::shared_ptr<Util::ConfigFile> sharedPreferencesOf(Util::ConfigFile* preferences) {
  if (!preferences) return nullptr;
  if (::Application* application = ::Application::instance)
    if (application->getSharedConfigFile().get() == preferences) return application->getSharedConfigFile();
  // The empty deleter makes this a view: releasing the last copy deletes nothing, so the store has
  // to outlive the host windows that hold it.
  return std::shared_ptr<Util::ConfigFile>(preferences, [](Util::ConfigFile*) {});
}

// What a retired suite panel showed, drawn where it stood until its
// successor stands; it takes no input.
class SuitePanelPicture : public Window {
 public:
  SuitePanelPicture(Frame* frame, Window* parent, std::shared_ptr<DIBits> picture)
      : Window(frame, parent, String("Suite Panel Picture")), m_picture(std::move(picture)) {}

  void draw(DrawContext& dc) override {
    if (m_picture) dc.drawDIBits(m_picture.get(), getLocalRect(), Point(0, 0), 255);
  }
  // The mouse handlers do nothing and return true, which reports the event as taken while the
  // panel is being replaced.
  bool onMouseLeftPress(const Point&, unsigned) override { return true; }
  bool onMouseLeftRelease(const Point&, unsigned) override { return true; }
  bool onMouseRightPress(const Point&, unsigned) override { return true; }
  bool onMouseRightRelease(const Point&, unsigned) override { return true; }
  bool onMouseWheel(const Point&, int, unsigned) override { return true; }

 private:
  std::shared_ptr<DIBits> m_picture;
};

// The window drawn as it stands, at the frame's backing scale; null when it
// has no pixels there.
std::shared_ptr<DIBits> pictureOf(Window* window) {
  const float scale = window->getFrame()->getBackingScaleFactor();
  const Rect area = window->getContextRect();
  // The context below starts at the frame's origin, so a window that begins left of it or above it
  // cannot be pictured. The caller then goes on without a picture.
  if (!std::isfinite(scale) || scale <= 0.0f || area.isEmpty() || area.left < 0 || area.top < 0) return nullptr;
  // A context over the frame down to the window's corner: the window draws
  // at its place in the frame.
  MemoryDrawContext dc(String("Suite Panel Picture"));
  // Rect edges are inclusive, hence the added one: a window whose right edge is 299 needs a
  // context 300 points wide.
  dc.setSize(Size(area.right + 1, area.bottom + 1), scale);
  const std::shared_ptr<Native::DIBSection> pixels = dc.getDIBSection();
  if (!pixels || !pixels->getPixels()) return nullptr;
  dc.setOrigin(Point(0, 0));
  // Limits the drawing to the window's own area, the only part copied out afterwards.
  dc.setClip(area);
  window->drawChild(dc, window);
  // The area goes from points to device pixels and is cut to the bitmap, so that a rounded edge
  // cannot lead the copy below past a row or past the last row.
  const Rect device = Gfx::intersect(Gfx::scaled(area, scale), Gfx::sizeRect(pixels->getWidth(), pixels->getHeight()));
  if (Gfx::isEmpty(device)) return nullptr;
  std::shared_ptr<DIBits> picture = DIBits::create(Size(Gfx::width(device), Gfx::height(device)));
  if (!picture || picture->isEmpty()) return nullptr;
  // The picture holds device pixels; with the scale recorded it can be drawn at its size in
  // points.
  picture->setScaleFactor(scale);
  for (int y = device.top; y <= device.bottom; ++y) {
    const uint32_t* from = pixels->row(y);
    uint32_t* to = picture->getRow(y - device.top);
    // Alpha is forced to full, so 0x00336699 is stored as 0xFF336699. Without it, pixels drawn
    // with no alpha would count as transparent in the picture.
    for (int x = device.left; x <= device.right; ++x) to[x - device.left] = from[x] | 0xFF000000u;
  }
  return picture;
}

// Null covers three cases alike: no set, a set of another type, and a set without a "Global"
// element. Callers test the result once.
DSP::Element* globalElement(Controller::KeyValueCoding* set) {
  auto* dsp = dynamic_cast<DSP::AutoDSPSet*>(set);
  return dsp ? dsp->GetElementPointer(String(kGlobalElement)) : nullptr;
}

}  // namespace

// The order of the body follows what each object needs. Controllers come before the views that
// take plain pointers to them, the global element before the keyboard handler, the history window
// before the suite panel and the waveform view, and the layout after the windows it places. A new
// object belongs after everything its constructor is handed.
MainWindow::MainWindow(Canvas* canvas, Native::HostWindow* hostWindow, AudioEngine::AudioEngine* engine,
                       Tasks::TaskMaster* taskMaster, TavroApp::TavroDSP* dsp, TavroPluginInstantiator* instantiator,
                       Util::ConfigFile* preferences, TavroApp::TavroProject* project)
    : ApplicationMainWindow(canvas, hostWindow),
      m_pProject(project),
      m_pDSPSet(dsp ? dynamic_cast<Controller::KeyValueCoding*>(dsp->getDSPSet().get()) : nullptr),
      m_pDSP(dsp),
      m_pEngine(engine),
      m_pTaskMaster(taskMaster),
      m_pInstantiator(instantiator),
      m_pPreferences(preferences) {
  Frame* frame = getFrame();
  // Null when the set is missing or of another type; the objects created below are handed that
  // null as it is.
  DSP::AutoDSPSet* dspSet = dynamic_cast<DSP::AutoDSPSet*>(m_pDSPSet);
  m_pAudioCanvas = makeOwned(new AudioCanvas(44100));
  m_pTransportState = makeOwned(new TransportState());

  // The tab order is set again after a modal window ends, from the windows that stand at that
  // moment.
  frame->getModalEndedSignal().connect(this, [this]() { updateTabOrder(); });
  hostWindow->closeRequested.connect(this, [this]() { onCloseRequested(); });
  if (::Application* application = ::Application::instance)
    application->quitRequested.connect(this, [this]() { onCloseRequested(); });

  registerKeyValueObjects(canvas, m_pDSPSet, m_pEngine);
  canvas->setPalette(new TavroPalette());
  WindowFactory& factory = *canvas->getWindowFactory();
  registerSaffronWindowTypes(factory);
  registerSimpleWindowTypes(factory);
  registerTavroWindowTypes(factory);
  registerModuleWindowTypes(&factory);
  canvas->setDefaultFonts(1);

  m_pPulseOverlayTimer = makeOwned(new PulseOverlayTimer(frame, nullptr, String("MainPluginWindow Pulse Overlay Timer")));

  hostWindow->registerDragTypes({String("text/uri-list")});
  hostWindow->filesDropped.connect(this, [this](const std::vector<String>& paths) {
    openFiles(paths, m_pProject, false);
  });
  m_openRequestConnections.emplace_back(filesOpened.connect(this, [this](const std::vector<String>& paths) {
    openFiles(paths, m_pProject, false);
  }));

  m_pDialogController = makeOwned(new UIControllers::DialogController(m_pEngine, m_pProject, m_pTaskMaster));
  m_pExportDialogController = makeOwned(new UIControllers::ExportDialogController(m_pProject, dspSet));
  // The export controller is created with the project and the set alone, so the sample rate and
  // the folder are brought to it whenever they change.
  m_pEngine->sampleRateChanged.connect(this, [this](float) { onExportSampleRate(); });
  m_pProject->projectReady.connect(this, [this]() { onExportFolder(); });
  m_pProject->projectOpening.connect(this, [this]() { onProjectOpenBegins(); });
  m_pProject->projectOpened.connect(this, [this]() { onProjectOpenEnds(); });

  createFileTagDialogController();

  auto* menu = new SaffronProperMenu(frame, nullptr, String("Tavro Menu"));
  menu->setProperty<unsigned int>("Menu Separator Color", 0xff7a7a7au);
  frame->setPopupMenu(menu);
  // The frame's widgets open its active menu as their context menu.
  frame->setActiveMenu(menu);

  DSP::Element* global = globalElement(m_pDSPSet);
  // Without a global element the keyboard handler is created with a null parameter.
  Controller::EnumParam* keyboardSupport =
      global ? global->GetEnumController(String("Global Keyboard Support")) : nullptr;
  m_pKeyboardHandler = makeOwned(new Command::TavroAppKeyboardHandler(hostWindow, keyboardSupport));

  m_pMenuController = makeOwned(new UIControllers::MenuController(m_pProject, m_pPreferences));
  m_pMenuController->preferencesRequested.connect(this, [this]() { onPreferencesRequested(); });
  m_pMenuView = makeOwned(new MenuView(hostWindow, m_pMenuController.get(), m_pKeyboardHandler.get()));

  m_pDialogViews = makeOwned(new DialogViews(hostWindow, m_pDialogController.get(), m_pExportDialogController.get(),
                                             m_pFileTagDialogController.get(), m_pMenuController.get()));
  setupTavroProgressDialog();

  m_pSessionClipsController = makeOwned(new UIControllers::SessionClipsController(m_pEngine, m_pProject));
  m_pSessionClipsView = new SessionClipsView(frame, this, m_pSessionClipsController.get());

  // The same key names the stored preference and the object on the canvas. The canvas name is
  // taken only while it is free, so another window's parameter may hold it; the destructor
  // compares objects before it removes the name.
  m_pPlayheadFollows =
      makeOwned(new Controller::BoolParamConfigFile(false, m_pPreferences, String(kPlayheadFollows), true));
  if (canvas->valueForKey(String(kPlayheadFollows)).empty())
    canvas->registerKeyValueObject(String(kPlayheadFollows),
                                   static_cast<Controller::BoolParam*>(m_pPlayheadFollows.get()));

  // Comes after the clips controller and the follow parameter, since it is handed both.
  m_pTransportController = makeOwned(
      new UIControllers::TransportController(m_pEngine, m_pSessionClipsController.get(), m_pPlayheadFollows.get()));
  m_pTransportView = new TransportView(frame, this, m_pTransportController.get());

  m_pPlayHeadController = makeOwned(new UIControllers::PlayHeadController(m_pEngine));
  m_pUserMessageView = makeOwned(new UserMessageView(hostWindow));

  m_pVersionText = createText(frame, nullptr, String("Version"));
  // Yields "Tavro7App 7.0 b1299". The text starts hidden.
  m_pVersionText->setText(String("%1 %2 b%3").Arg(String(kApplicationId)).Arg(String(kVersionText)).Arg(kBuildNumber));
  m_pVersionText->hide();

  // The history window lives in a host window of its own, above this one.
  m_pHistoryHostWindow = makeOwned(
      Native::createHostWindow(canvas, String("HistoryTool HostWindow"), nullptr, sharedPreferencesOf(m_pPreferences)));
  m_pHistoryHostWindow->setParentView(frame->getNativeView());
  m_pHistoryHostWindow->setMinWidth(370);
  m_pHistoryHostWindow->setMinHeight(460);
  Frame* historyFrame = m_pHistoryHostWindow->getFrame();
  historyFrame->setDrawEnabled(true);
  m_pHistoryDelegate = makeOwned(new Util::AppHistoryDelegate(dspSet));
  m_pHistoryTrim = makeOwned(new AudioEngine::EngineHistoryTrim(m_pEngine));
  // The delegate gets a plain pointer to the trim object, which m_pHistoryTrim owns.
  m_pHistoryDelegate->SetTrim(m_pHistoryTrim.get());
  m_pHistoryAdaptor = makeOwned(new TavroHistoryAdaptor(dynamic_cast<DSP::ElementDispatcher*>(global)));
  // Each step keeps the render settings the saved state leaves out.
  RenderSettingsHook renderSettings;
  if (m_pDSP) {
    TavroApp::TavroDSP* dsp = m_pDSP;
    // The settings travel through the history as std::any, so the history window needs no
    // knowledge of their type. Without a DSP both hooks stay empty.
    renderSettings.capture = [dsp]() { return std::any(dsp->getUnsavedRenderSettings()); };
    // The pointer form of any_cast gives null for a step that holds something else, and such a
    // step then restores nothing here.
    renderSettings.restore = [dsp](const std::any& kept) {
      if (const auto* settings = std::any_cast<std::vector<TavroApp::TavroDSP::UnsavedSetting>>(&kept))
        dsp->restoreUnsavedRenderSettings(*settings);
    };
  }
  m_pHistoryWindow = new TavroAppHistoryWindow(frame, nullptr, m_pHistoryDelegate.get(), m_pHistoryAdaptor.get(),
                                               std::move(renderSettings));
  // The window was created on the main frame; here it loses its parent, moves to the history frame
  // and becomes that frame's root.
  m_pHistoryWindow->setParent(nullptr, historyFrame);
  historyFrame->setRootWindow(m_pHistoryWindow);
  m_pHistoryWindow->setDynamicLayout(Window::LayoutFactoryMade);

  m_pSessionClipsController->trackSelected.connect(this, [this](unsigned track) {
    m_pHistoryWindow->selectItem(track);
  });
  m_pSessionClipsController->tracksChanged.connect(this, [this]() { onClipsChanged(); });
  m_pProject->stateFileRecordRead.connect(this, [this](unsigned count) { onTrackRecordRead(count); });
  m_pProject->projectClosing.connect(this, [this]() { onProjectClosing(); });
  // Each track's history has to follow the track to its new place, or undo would bring back
  // another track's state.
  m_pProject->trackMoved.connect(this, [this](unsigned from, unsigned to) { m_pHistoryWindow->moveTrack(from, to); });
  // Before the new count arrives, which would only drop the last history.
  m_pProject->trackRemovedAt.connect(this, [this](unsigned track) { m_pHistoryWindow->removeTrack(track); });

  // The preset managers and the options dialog come before the suite panel. connectPresetButtons
  // and connectOptionsButton return without connecting when their object is missing, and the
  // buttons would then stay without effect.
  createGlobalPresetManager();
  createModulePresetManagers();
  registerModulePresetBrowserKey(canvas, &m_modulePresetVisibility);
  createOptionsDialog(m_pInstantiator ? m_pInstantiator->GetPluginManager() : nullptr, true);
  createTavroMainWindow(false);
  m_pEngine->transportChanged.connect(this, [this]() { onTransportStateChanged(); });
  m_pEngine->deviceOpenFailed.connect(this, [this](const String& reason) { onDeviceOpenFailed(reason); });
  m_pEngine->deviceStopped.connect(this, [this](const String& text) { showError(String("Audio Device Stopped"), text); });
  m_pEngine->processingFailed.connect(this, [this](const String& title, const String& text) { showError(title, text); });
  m_pEngine->transportRefused.connect(this, [this](const String& reason) { onTransportRefused(reason); });

  // Comes after the panel exists, because the preset button has to be shown as pressed as well.
  showPresetsAtStartup();

  auto* background = new BackgroundImageWindow(frame, nullptr, String("Background Image Window"));
  background->lower(nullptr);

  createPresetReadout();
  if (m_pPresetReadout) m_pPresetReadout->setDynamicLayout(Window::LayoutFactoryMade);

  // The two signals form a pair: the first retires the panel before the rate changes, the second
  // brings the new set and lets the rebuild go on.
  m_pEngine->sampleRateAboutToChange.connect(this, [this]() { onRebuildBegins(); });
  m_pEngine->sampleRateChanged.connect(this, [this](float rate) { onSampleRateChanged(rate); });
  // Going back to an earlier state counts as a modification just as adding a step does.
  m_pHistoryWindow->willAddState.connect(this, [this]() { markProjectModified(); });
  m_pHistoryWindow->stateRestored.connect(this, [this]() { markProjectModified(); });
  m_pProject->projectReady.connect(this, [this]() {
    m_pHistoryWindow->refreshCurrentTrack();
    // A project without tracks has its state in place once it is ready; one
    // whose tracks are still opening has it once its track is selected.
    if (m_pProject->getTrackCount() == 0 && !m_pProject->isOpeningTracks())
      m_pHistoryWindow->startEmptyHistoryFromPresentState();
  });
  // Selecting a track names its module last, after its stored state went in
  // place; a track that is not ready yet has none in place and no current
  // track in the engine. A saved project's histories come back without
  // steps: each starts from its track's state as opened.
  m_pProject->selectedModuleChanged.connect(this, [this](unsigned) {
    if (m_pEngine->getCurrentTrack()) m_pHistoryWindow->startEmptyHistoryFromPresentState();
  });

  m_pAudioUpdater = makeOwned(new AudioUpdater());
  // The view is handed the transport state, the updater, the transport controller and the history
  // window, so all four must exist by now.
  m_pWaveformView = new WaveformNavigationView(m_pAudioCanvas.get(), frame, nullptr, m_pAudioUpdater.get(),
                                               m_pTransportState.get(), m_pTransportController.get(), m_pEngine,
                                               false, m_pHistoryWindow);
  m_pWaveformView->setDynamicLayout(Window::LayoutFactoryMade);
  m_pEngine->transportChanged.connect(this, [this]() { onPlayingChanged(); });
  m_pProject->playHeadChanged.connect(this, [this](uint64_t position) {
    onPlayPositionRequested(static_cast<int64_t>(position));
  });
  m_pProject->selectionChanged.connect(this, [this](uint64_t start, uint64_t end) {
    onProjectSelection(static_cast<int64_t>(start), static_cast<int64_t>(end));
  });
  m_pProject->trackStateCaptureRequested.connect(this, [this]() { onCurrentTrackRefresh(); });
  m_pProject->trackRemoving.connect(this, [this]() { onTrackAboutToBeRemoved(); });
  // Loop range and selection run both ways: the engine's range sets the view's selection here, and
  // the selection made in the view sets the engine's loop further down.
  m_pEngine->loopRangeChanged.connect(this, [this](unsigned long long start, unsigned long long end) {
    onPlayRangeChanged(static_cast<int64_t>(start), static_cast<int64_t>(end));
  });
  m_pWaveformView->seekRequested.connect(this, [this](unsigned long long position) {
    onPlayPositionRequested(static_cast<int64_t>(position));
  });
  m_pWaveformView->selectionChanged.connect(
      this, [this](value_range<unsigned long long> samples, value_range<float>) {
        onViewSelection(static_cast<int64_t>(samples.min), static_cast<int64_t>(samples.max));
      });

  // The layout places windows that already exist, so it is loaded after the views are created. Its
  // size is then what fitHostWindowToLayout works with.
  loadLayout();
  fitHostWindowToLayout();
  // Walks the window tree as it stands now. Windows that appear later are reached through
  // laneWindowSignal or another call.
  connectHistorySignals();
  startHostTimer(kRedrawIntervalMs);
  // Started late, since a tick uses the engine, the controllers, the waveform view and the panel.
  m_pIdleTimer = makeOwned(new SimpleTimer([this]() { runIdleTick(); }, kIdleIntervalMs));
  m_pConsoleManager = makeOwned(new ConsoleCommand::Manager(*this));
  frame->setRootWindow(this);
  hostWindow->setKeyHandlers(m_pKeyboardHandler.get(), m_pKeyboardHandler.get());
  refreshPalettes();

  m_pSessionClipsController->tracksChanged.connect(this, [this]() { updateTabOrder(); });
  m_pSessionClipsController->trackOpened.connect(this, [this]() { updateTabOrder(); });
  if (m_pTavroMainWindow) m_pTavroMainWindow->visiblePanelChanged.connect(this, [this]() { updateTabOrder(); });

  m_pProject->stateChanged.connect(this, [this](unsigned state) { onProjectStateChanged(state); });
  if (global) {
    // Connected near the end, so flag changes made while the window was being put together do not
    // mark the project as modified.
    if (Controller::FloatParam* dirty = global->GetFloatController(String("Global Dirty Flag")))
      dirty->valueChanged.connect(this, [this](float) {
        // A stored state put in place (a project's or a track's) carries a
        // flag of its own; that is no edit.
        if (!m_pDSP || !m_pDSP->isApplyingState()) markProjectModified();
      });
  }

  if (IsUpdateCheckDue()) LaunchUpdater(true, m_pPreferences);
}

// Takes apart by hand what depends on order: first the timers and posted work, then the canvas
// names, then the views and panels, and last the extra host windows. The controllers and helpers
// in owning members follow when the members are destroyed, after the views that point to them.
MainWindow::~MainWindow() {
  // No tick, and no posted panel rebuild, while the window is taken apart.
  Native::getPlatformSupport().getMainLoop().cancel(this);
  // A tick reaches the panel, the waveform view and the controllers, all of which are about to go.
  m_pIdleTimer.reset();
  m_pConsoleManager.reset();
  if (getHostWindow()) getHostWindow()->setKeyHandlers(nullptr, nullptr);
  // The canvas outlives this window: names of objects it owns go first.
  Canvas* canvas = getCanvas();
  // Removes a name only when it still stands for this window's own object, so an entry registered
  // by someone else remains.
  const auto unregisterOwn = [canvas](const char* name, const void* object) {
    const boost::any value = canvas->valueForKey(String(name));
    const void* held = nullptr;
    // any_cast matches the exact stored type and does no conversion to a base. Objects therefore
    // have to be registered as BoolParam* or KeyValueCoding*, or they are not recognised here.
    if (auto* param = boost::any_cast<Controller::BoolParam*>(&value)) held = *param;
    if (auto* map = boost::any_cast<Controller::KeyValueCoding*>(&value)) held = *map;
    if (held && held == object) canvas->unregisterKeyValueObject(String(name));
  };
  // Cast to the same base as at registration: with several bases the address can differ, and the
  // comparison as void pointers would fail.
  unregisterOwn(kPlayheadFollows, static_cast<Controller::BoolParam*>(m_pPlayheadFollows.get()));
  unregisterOwn("ShowModulePresetBrowser", static_cast<Controller::KeyValueCoding*>(&m_modulePresetVisibility));
  // The set's maps are named by the window that stands over it: a change of
  // rate with no window frees them, and the next window names the new ones.
  unregisterOwn("dsp", m_pDSPSet);
  for (const char* name : {"meter", "controller"})
    if (!canvas->valueForKey(String(name)).empty()) canvas->unregisterKeyValueObject(String(name));
  // The windows that use the controllers, the history window and the
  // engine go before them; the frames outlive this window.
  delete m_pWaveformView;
  m_pWaveformView = nullptr;
  // The retired panels are children of m_pRetiredPanels, so they are deleted before it.
  for (TavroMainWindow* retired : m_retiredPanels) delete retired;
  m_retiredPanels.clear();
  delete m_pRetiredPanels;
  m_pRetiredPanels = nullptr;
  // Released after the retired panels, whose controls still point at the elements, maps and links
  // held here.
  m_keptGenerations.clear();
  delete m_pPanelInBuild;
  m_pPanelInBuild = nullptr;
  delete m_pPanelPicture;
  m_pPanelPicture = nullptr;
  delete m_pTavroMainWindow;
  m_pTavroMainWindow = nullptr;
  delete m_pTransportView;
  m_pTransportView = nullptr;
  delete m_pSessionClipsView;
  m_pSessionClipsView = nullptr;
  // The options and progress dialogs go with their host windows, the
  // history window with its own, before the history delegate.
  m_pOptionsHostWindow.reset();
  // Only the pointer is cleared; deleting the dialog as well would free it a second time.
  m_pOptionsDialog = nullptr;
  m_pProgressHostWindow.reset();
  m_pProgressDialog = nullptr;
  m_pHistoryHostWindow.reset();
  m_pHistoryWindow = nullptr;
}

// ---- Suite panel ------------------------------------------------------------------

void MainWindow::createTavroMainWindow(bool rebuild) {
  // Builds the whole panel in one go, where rebuildSuitePanelStep spreads the same helpers over
  // several turns.
  TavroMainWindow* panel = newSuitePanel(false);
  installSuitePanel(panel);
  // Its own layout, the module pages' layouts and the page shown first.
  panel->applyModuleLayouts();
  connectSuitePanel();
  // At first creation the constructor itself loads the layout, joins the history signals and
  // refreshes the palettes later, so only the options button is left to do here.
  if (!rebuild) {
    connectOptionsButton();
    return;
  }
  renewOptionsDialog();
  loadLayout();
  connectRebuiltSuitePanel();
}

// With staged true the panel is not finished when this returns: buildStep has to be called until
// it gives false.
TavroMainWindow* MainWindow::newSuitePanel(bool staged) {
  return new TavroMainWindow(getFrame(), this, String("Tavro Main Window"), dynamic_cast<DSP::AutoDSPSet*>(m_pDSPSet),
                             m_pInstantiator, m_pHistoryWindow, m_pPreferences, m_pPulseOverlayTimer.get(),
                             &m_pProject->getUIState(), staged);
}

void MainWindow::installSuitePanel(TavroMainWindow* panel) {
  TavroMainWindow* previous = m_pTavroMainWindow;
  // The member already names the new panel when the old one is deleted, so code that runs during
  // the deletion does not find a half-destroyed panel there.
  m_pTavroMainWindow = panel;
  delete previous;
}

// Joins the current panel to the engine, the history and the presets, and has to run for each new
// panel. Lambdas that call into the panel name it as their receiver, because the engine and the
// history window outlive it.
void MainWindow::connectSuitePanel() {
  TavroMainWindow* panel = m_pTavroMainWindow;

  m_pEngine->currentTrackChanged.connect(panel, [panel]() { panel->onCurrentClipChanged(); });
  m_pEngine->sampleRateChanged.connect(panel, [this, panel](float rate) {
    // The pages remake their meters for the new rate: no edit of the session.
    Command::CommandManager* commands = getCanvas()->getCommandManager();
    // The former setting is put back instead of simply switching on: a project that is being
    // opened keeps the command off, and a rate change in the middle must not end that. Without a
    // manager it counts as on.
    const bool enabled = !commands || commands->isCommandEnabled(String(kDirtyFlagCommand));
    setDirtyFlagCommandEnabled(false);
    panel->setSampleRate(rate);
    setDirtyFlagCommandEnabled(enabled);
  });

  panel->helpClicked.connect(this, [this]() { showHelp(0); });
  panel->undoClicked.connect(this, [this]() { m_pHistoryWindow->undo(); });
  // A change in a hosted plug-in's own UI whose step still waits is the one
  // undone.
  m_pHistoryWindow->willUndoOrRedo.connect(panel, [panel]() { panel->recordPendingEditorSteps(); });
  panel->historyClicked.connect(this, [this]() { m_pHistoryWindow->toggleToolWindow(); });
  connectPresetButtons();
  panel->focusChainChanged.connect(this, [this]() { updateTabOrder(); });
  // A lane's window can appear after connectHistorySignals has walked the tree, so its undo steps
  // are connected here. The signal may carry null.
  panel->laneWindowSignal.connect(this, [this](Window* window) {
    if (window)
      window->getUndoStepSignal().connect(this, [this](String text) { m_pHistoryWindow->addHistoryStep(text); });
  });
  panel->setPresetReadoutToolTip(String("Click an arrow to load a preset"));

  // The history window can go out of sight by its own closing or by that of its host window, so
  // the button listens to both.
  m_pHistoryWindow->shown.connect(panel, [panel]() { panel->setHistoryButtonPressed(true); });
  m_pHistoryWindow->closed.connect(panel, [panel]() { panel->setHistoryButtonPressed(false); });
  m_pHistoryHostWindow->closing.connect(panel, [panel](Native::HostWindow*) { panel->setHistoryButtonPressed(false); });
}

// Puts a fresh dialog into the options window that already exists, then ties it to the new panel's
// button. The order matters, since the button connects to the dialog current at that moment.
void MainWindow::renewOptionsDialog() {
  if (m_pPresetReadout) m_pPresetReadout->raise(nullptr);
  createOptionsDialog(m_pInstantiator ? m_pInstantiator->GetPluginManager() : nullptr, false);
  connectOptionsButton();
}

// Only for a panel that replaces another; for the first one the constructor makes the same three
// connections itself.
void MainWindow::connectRebuiltSuitePanel() {
  connectHistorySignals();
  refreshPalettes();
  m_pTavroMainWindow->visiblePanelChanged.connect(this, [this]() { updateTabOrder(); });
}

void MainWindow::connectPresetButtons() {
  TavroMainWindow* panel = m_pTavroMainWindow;
  PresetGroup* group = m_pGlobalPresetGroup.get();
  // Called for each panel, while the group stays the same. With either one missing nothing is
  // connected.
  if (!panel || !group) return;
  panel->presetsClicked.connect(group, [group]() { group->togglePresetWindow(); });
  panel->nextPresetClicked.connect(group, [group]() { group->selectNextPreset(); });
  panel->previousPresetClicked.connect(group, [group]() { group->selectPreviousPreset(); });
  group->closed.connect(panel, [panel]() { panel->setPresetButtonsPressed(false); });
  group->visibilityChanged.connect(panel, [panel](bool visible) { panel->setPresetButtonsPressed(visible); });
}

void MainWindow::showPresetsAtStartup() {
  if (!m_pPreferences || !m_pPreferences->GetBool(String("PresetShowAtStartup"), false)) return;
  if (m_pGlobalPresetGroup) m_pGlobalPresetGroup->togglePresetWindow();
  if (m_pTavroMainWindow) m_pTavroMainWindow->setPresetButtonsPressed(true);
}

void MainWindow::rebindPresetGroups() {
  // After a rate change the group has to be tied to the "Global" element of the set that now
  // stands.
  if (m_pGlobalPresetGroup) m_pGlobalPresetGroup->connectGlobalElement();
}

void MainWindow::connectOptionsButton() {
  // The connection runs from one dialog to one panel, so it is made again whenever either is
  // replaced.
  if (!m_pOptionsDialog || !m_pTavroMainWindow) return;
  TavroMainWindow* panel = m_pTavroMainWindow;
  m_pOptionsDialog->getVisibilityChangedSignal().connect(panel, [panel](bool visible) {
    panel->setOptionsButtonPressed(visible);
  });
}

// Always builds a new dialog. The host window is kept when createHostWindow is false and one
// exists, which spares making a new native window at each rebuild.
void MainWindow::createOptionsDialog(Vodove::PluginManager* pluginManager, bool createHostWindow) {
  if (createHostWindow || !m_pOptionsHostWindow) {
    // The frame lets go of its root before the dialog is deleted, so it does not hold a pointer to
    // a window that is gone.
    if (m_pOptionsDialog && m_pOptionsHostWindow) m_pOptionsHostWindow->getFrame()->setRootWindow(nullptr);
    delete m_pOptionsDialog;
    m_pOptionsDialog = nullptr;
    m_pOptionsHostWindow =
        makeOwned(Native::createHostWindow(getCanvas(), String("Tavro Options Host Window"), nullptr, nullptr));
  }
  Frame* optionsFrame = m_pOptionsHostWindow->getFrame();
  // The same order for a host window that is kept: first detach the old dialog, then delete it.
  // After the branch above the pointer is null and the delete does nothing.
  optionsFrame->setRootWindow(nullptr);
  delete m_pOptionsDialog;
  m_pOptionsDialog = new Dialog::AppOption(optionsFrame, nullptr, dynamic_cast<DSP::AutoDSPSet*>(m_pDSPSet),
                                           m_pPreferences, getVersionString(), pluginManager, 0);
  m_pOptionsDialog->init();
  // What the options window leaves in place is kept at once, saved project
  // or not: its edits apply as they are made, and its Cancel has put back
  // what stood before.
  m_pOptionsDialog->getVisibilityChangedSignal().connect(this, [this](bool visible) {
    // Runs when the window goes out of sight, whichever way it was dismissed.
    if (!visible) keepOptions();
  });
  // Without its host window the dialog refuses "Launch Options Dialog".
  m_pOptionsDialog->setHostWindow(m_pOptionsHostWindow.get(), getHostWindow() ? getHostWindow()->getNativeView() : nullptr);
  optionsFrame->setRootWindow(m_pOptionsDialog);
  optionsFrame->setDrawEnabled(true);
}

void MainWindow::keepOptions() {
  if (m_pDSP) m_pDSP->savePersistentParams();
  // A write that fails stays pending: the application tells it and tries again.
  if (m_pPreferences) m_pPreferences->Synchronize();
}

void MainWindow::registerKeyValueObjects(Canvas* canvas, Controller::KeyValueCoding* dspSet,
                                         AudioEngine::AudioEngine* engine) {
  // Each name is taken only while it is free, so a second call leaves existing entries alone. To
  // name new maps after a rate change, the old "meter" and "controller" entries have to be removed
  // first, which onRebuildBegins does.
  if (!canvas || !dspSet) return;
  if (canvas->valueForKey(String("dsp")).empty()) canvas->registerKeyValueObject(String("dsp"), dspSet);
  auto* set = dynamic_cast<DSP::AutoDSPSet*>(dspSet);
  if (set && canvas->valueForKey(String("meter")).empty()) {
    if (auto* meters = dynamic_cast<Controller::KeyValueCoding*>(set->GetMeterSet()))
      canvas->registerKeyValueObject(String("meter"), meters);
  }
  auto* product = dynamic_cast<DSP::TavroDSPSet*>(dspSet);
  if (product && product->controllerMap && canvas->valueForKey(String("controller")).empty()) {
    canvas->registerKeyValueObject(String("controller"),
                                   static_cast<Controller::KeyValueCoding*>(product->controllerMap.get()));
    // The engine's map hangs inside the controller map and not on the canvas. It is therefore
    // added again together with each controller map that gets registered.
    if (engine)
      product->controllerMap->insert(std::make_pair(
          String("TrimsAndFades"), boost::any(static_cast<Controller::KeyValueCoding*>(&engine->getKeyValueCodingMap()))));
  }
}

void MainWindow::registerModulePresetBrowserKey(Canvas* canvas, Controller::KeyValueCodingMap* map) {
  if (!canvas || !map) return;
  if (canvas->valueForKey(String("ShowModulePresetBrowser")).empty())
    canvas->registerKeyValueObject(String("ShowModulePresetBrowser"), static_cast<Controller::KeyValueCoding*>(map));
}

void MainWindow::connectHistorySignals() {
  // Ended connections are dropped first. Entries are keyed by address, and this also keeps those
  // of deleted windows from piling up over the rebuilds.
  for (auto it = m_historyConnections.begin(); it != m_historyConnections.end();)
    it = it->second.connected() ? std::next(it) : m_historyConnections.erase(it);
  // The list serves as a stack and is filled backwards, so that windows are visited in their own
  // order: top-level windows A and B are stored as B, A, and A is taken off first.
  std::vector<Window*> pending(getFrame()->getTopLevelWindows().rbegin(), getFrame()->getTopLevelWindows().rend());
  while (!pending.empty()) {
    Window* window = pending.back();
    pending.pop_back();
    // A window seen before keeps its connection. Connecting it a second time would add two history
    // steps for one edit.
    SignalConnection& connection = m_historyConnections[window];
    if (!connection.connected())
      connection = window->getUndoStepSignal().connect(
          this, [this](String text) { m_pHistoryWindow->addHistoryStep(text); });
    const auto& children = window->getChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(*it);
  }
}

void MainWindow::updateTabOrder() {
  // During a rebuild the suite panel is missing or not yet laid out; the last rebuild step calls
  // this again.
  if (m_tornDown) return;
  std::vector<Window*> order;
  if (m_pTransportView) m_pTransportView->appendFocusChain(order);
  if (m_pSessionClipsView) m_pSessionClipsView->appendFocusChain(order);
  if (m_pTavroMainWindow) m_pTavroMainWindow->appendFocusOrder(order);
  if (!order.empty()) getFrame()->setTabOrder(order);
}

// Since the function is noexcept, an exception that got out would end the program. The last
// handler therefore catches whatever the two typed ones do not.
void MainWindow::runIdleTick() noexcept {
  // A failing task handler or engine step is reported; the tick goes on.
  try {
    onIdleTimer();
  } catch (const ::Exception::Base& e) {
    std::fprintf(stderr, "Tavro7App: the idle tick failed: %s\n", e.Message().CStr());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Tavro7App: the idle tick failed: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "Tavro7App: the idle tick failed\n");
  }
}

void MainWindow::onIdleTimer() {
  // Tasks and the engine come first, so the pending preset, the playhead and the meters handled
  // after them see the results of this tick.
  if (m_pTaskMaster) m_pTaskMaster->poll();
  m_pEngine->update();
  if (m_pDSP)
    if (Preset::PresetHubBase* hub = m_pDSP->getAppPresetHub()) hub->updatePendingPreset();
  // Without a valid position the overlay keeps its last place and the transport is not notified.
  const checked_value<unsigned long long> position = m_pPlayHeadController->getDisplayPosition();
  if (position.valid()) {
    if (m_pWaveformView && m_pWaveformView->getSelectionOverlay())
      m_pWaveformView->getSelectionOverlay()->setPlayheadPosition(position.get());
    m_pTransportController->notifyPositionUpdated();
  }
  if (m_pTavroMainWindow && !m_tornDown) m_pTavroMainWindow->updateMeters();
  checkPanelPicture();
}

// The questions follow the order of the work in rebuildSuitePanelStep: deleting comes before
// waiting for the set, and that before building and laying out. The first match is the stage under
// way.
const char* MainWindow::rebuildStepName() const {
  if (!m_retiredPanels.empty()) return "deleting the retired panel";
  if (!m_setReady) return "waiting for the engine's set at the new rate";
  if (m_rebuildStep == 0 || m_pPanelInBuild) return "building the new panel";
  return "laying out the new panel";
}

void MainWindow::checkPanelPicture() {
  // One warning for each picture: the flag is cleared when a new picture goes up, and it also
  // makes the layout step report the total time.
  if (!m_pPanelPicture || m_panelPictureReported) return;
  const auto stood = std::chrono::steady_clock::now() - m_panelPictureSince;
  // A rebuild that has lasted exactly the bound is still within it.
  if (stood <= m_panelPictureBound) return;
  m_panelPictureReported = true;
  ++m_nPanelPictureWarnings;
  std::fprintf(stderr, "Tavro7App: warning: the suite panel has been rebuilt for %lld ms, %s; it takes no input\n",
               static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(stood).count()),
               rebuildStepName());
}

void MainWindow::loadLayout() {
  // Moving windows and restoring their values is no edit, so the dirty-flag command stays off
  // until the layout is in.
  setDirtyFlagCommandEnabled(false);
  getFrame()->setLayoutName(String(kLayoutName));
  getFrame()->loadLayout();
  // Recorded as the size that the host window and the interface scale are fitted to later; both
  // are held to the bound.
  m_layoutWidth = Util::boundLength(getWidth());
  m_layoutHeight = Util::boundLength(getHeight());
  setDirtyFlagCommandEnabled(true);
}

void MainWindow::fitHostWindowToLayout() {
  Native::HostWindow* host = getHostWindow();
  // The layout's numbers: a size beyond any display is cut to it below.
  const int width = m_layoutWidth;
  const int height = m_layoutHeight;
  // Nothing can be fitted without a native window or with a layout that gave no size.
  if (!host || !host->getNativeView() || width <= 0 || height <= 0) return;
  const Rect content = host->getContentRect();
  if (content.width() == width && content.height() == height) return;
  const int left = Util::boundGeometry(content.left), top = Util::boundGeometry(content.top);
  // Edges are inclusive, so left 100 and width 800 give a right edge of 899.
  const Rect wanted(left, left + width - 1, top, top + height - 1);
  Native::PlatformSupportFactoryImpl& platform = Native::getPlatformSupport();
  const Rect framed = platform.frameRectForContentRect(wanted, host->hasMenu(), host->getStyle(), host->getTitle());
  // A layout larger than its display is shown whole at a smaller interface
  // scale, not cut: every control stays within reach.
  const Rect screen = getBestScreenRect(framed);
  if (!screen.isEmpty() && framed.width() > 0 && framed.height() > 0 &&
      (framed.width() > screen.width() || framed.height() > screen.height())) {
    // The tighter direction decides. A framed window of 1600 by 1000 on a display of 1280 by 900
    // gives 0.8 and 0.9; 0.8 is taken, and a scale of 1 becomes 0.8 times 0.998, or 0.7984.
    const double fit = std::min(static_cast<double>(screen.width()) / framed.width(),
                                static_cast<double>(screen.height()) / framed.height());
    // A little under the exact ratio, so that rounding to pixels never
    // leaves the window a pixel larger than the display.
    platform.limitInterfaceScale(platform.getInterfaceScale() * fit * 0.998);
  }
  // The frame is worked out again because the interface scale, and with it the room for title and
  // menu in points, may have changed since the first call.
  const Rect frame = fitRectOnScreen(
      platform.frameRectForContentRect(wanted, host->hasMenu(), host->getStyle(), host->getTitle()));
  host->setFrameRect(frame.left, frame.top, frame.width(), frame.height());
}

// Notices when the window no longer has the layout's size and answers by changing the interface
// scale, so that the layout keeps its own numbers.
void MainWindow::layoutChildren() {
  ApplicationMainWindow::layoutChildren();
  if (m_layoutWidth <= 0 || m_layoutHeight <= 0 || m_layoutFitPosted || m_tornDown) return;
  // A point either way is rounding of the scale to pixels.
  if (std::abs(getWidth() - m_layoutWidth) <= 1 && std::abs(getHeight() - m_layoutHeight) <= 1) {
    // Once the size matches, the remembered attempt is cleared, so a later resize to that same
    // size is handled again.
    m_fitFromWidth = m_fitFromHeight = 0;
    return;
  }
  // Fitting resizes the window and so leads back here. It is posted instead of called from within
  // the layout, and the flag folds many layouts into one request.
  m_layoutFitPosted = true;
  Native::getPlatformSupport().getMainLoop().postFor(this, [this]() {
    // Cleared before the fit, so that a layout which the fit itself causes can post again.
    m_layoutFitPosted = false;
    fitLayoutToWindow();
  });
}

void MainWindow::fitLayoutToWindow() {
  Native::HostWindow* host = getHostWindow();
  const int width = m_layoutWidth, height = m_layoutHeight;
  if (!host || !host->getNativeView() || width <= 0 || height <= 0 || m_tornDown) return;
  const Rect content = host->getContentRect();
  if (content.width() <= 0 || content.height() <= 0) return;
  if (std::abs(content.width() - width) <= 1 && std::abs(content.height() - height) <= 1) return;
  // A size that was already tried is left alone. When the window cannot reach the layout's size,
  // this ends what would otherwise be an endless exchange between layout and fit.
  if (content.width() == m_fitFromWidth && content.height() == m_fitFromHeight) return;
  m_fitFromWidth = content.width();
  m_fitFromHeight = content.height();
  Native::PlatformSupportFactoryImpl& platform = Native::getPlatformSupport();
  const double now = platform.getInterfaceScale();
  if (!std::isfinite(now) || now <= 0.0) return;
  const int left = Util::boundGeometry(content.left), top = Util::boundGeometry(content.top);
  const Rect wanted(left, left + width - 1, top, top + height - 1);
  const Rect framed = platform.frameRectForContentRect(wanted, host->hasMenu(), host->getStyle(), host->getTitle());
  // The scale at which the layout fits the size the user gave, in pixels,
  // and the display; a little under it, so that rounding to pixels never
  // makes the window larger than either.
  double scale = std::min(content.width() * now / width, content.height() * now / height);
  // Caps the scale by the display on which the window stands now, with its frame counted in.
  const Rect screen = getBestScreenRect(host->getFrameRect());
  if (!screen.isEmpty() && framed.width() > 0 && framed.height() > 0)
    scale = std::min(scale, std::min(screen.width() * now / framed.width(), screen.height() * now / framed.height()));
  // For a layout of 1000 by 600 at scale 1 and a window drawn out to 1500 by 840, the ratios are
  // 1.5 and 1.4. The smaller is kept, giving 1.3972 after the factor, if the display allows it.
  platform.chooseInterfaceScale(scale * 0.998);
  // Where the window stands, in the points of the new scale.
  const Rect moved = host->getContentRect();
  const int x = Util::boundGeometry(moved.left), y = Util::boundGeometry(moved.top);
  // The window gets the layout's own width and height in points again; the size the user chose
  // lives on in the scale.
  const Rect frame = fitRectOnScreen(platform.frameRectForContentRect(Rect(x, x + width - 1, y, y + height - 1),
                                                                      host->hasMenu(), host->getStyle(),
                                                                      host->getTitle()));
  host->setFrameRect(frame.left, frame.top, frame.width(), frame.height());
}

// Goes through all frames of the canvas, so the history and options windows are told along with
// the main one.
void MainWindow::refreshPalettes() {
  for (Frame* frame : getCanvas()->getFrames())
    for (Window* window : frame->getTopLevelWindows()) window->notifyPaletteChanged(true);
}

void MainWindow::setDirtyFlagCommandEnabled(bool enabled) {
  if (Command::CommandManager* commands = getCanvas()->getCommandManager())
    commands->setCommandEnabled(String(kDirtyFlagCommand), enabled);
}

// ---- Rebuild around a sample-rate change -----------------------------------------------

void MainWindow::onRebuildBegins() {
  // The dialog is closed because it is tied to the set and to the panel that are about to be
  // replaced.
  if (m_pOptionsDialog && m_pOptionsHostWindow && m_pOptionsHostWindow->isVisible()) {
    m_pOptionsDialog->dismiss(false);
    // Only set here and cleared when the rebuild ends, so a second rate change in between does not
    // lose the wish to reopen the dialog.
    m_optionsWereVisible = true;
  }
  // What the user was at, for the panel that takes this one's place; a
  // panel not yet standing keeps what its predecessor left.
  if (m_pTavroMainWindow && !m_tornDown) rememberFocusInSuitePanel();
  // The panel in place, and one still being built for an earlier rate, go
  // out of use at once and are deleted a part a turn; the build starts
  // again once the new set stands.
  m_rebuildStep = 0;
  // Numbers from an interrupted build must not carry over: a left-over final step could match
  // while the new panel is still being made.
  m_finalStep = 0;
  // Until onSampleRateChanged sets this again, the posted steps may delete old parts but do not
  // start a new panel.
  m_setReady = false;
  // The elements, maps and links the window's controls point at stay until
  // the retired panels are gone and the rebuild has ended.
  if (auto* set = dynamic_cast<DSP::AutoDSPSet*>(m_pDSPSet)) m_keptGenerations.push_back(set->HoldGeneration());
  // Until its successor stands the window shows what the panel showed, on
  // every paint: the new panel is not drawn before it is whole.
  if (m_pTavroMainWindow && m_pTavroMainWindow->isShowing() && !m_pPanelPicture) {
    // With no picture to be had, the rebuild goes on and the panel's place stays without one. A
    // picture left from an earlier, unfinished rebuild is kept along with its start time.
    if (std::shared_ptr<DIBits> picture = pictureOf(m_pTavroMainWindow)) {
      m_pPanelPicture = new SuitePanelPicture(getFrame(), this, std::move(picture));
      m_pPanelPicture->setBounds(m_pTavroMainWindow->getRect());
      m_panelPictureSince = std::chrono::steady_clock::now();
      m_panelPictureReported = false;
    }
  }
  // A panel still in the making points at the same outgoing set, so it is retired in the same way.
  // Null is accepted.
  retireSuitePanel(m_pPanelInBuild);
  m_pPanelInBuild = nullptr;
  retireSuitePanel(m_pTavroMainWindow);
  m_pTavroMainWindow = nullptr;
  // The registration functions only take free names, so the old maps have to leave the canvas
  // before the new ones can be named.
  for (const char* name : {"meter", "controller", "ShowModulePresetBrowser"})
    if (!getCanvas()->valueForKey(String(name)).empty()) getCanvas()->unregisterKeyValueObject(String(name));
  // From here to the last rebuild step the tab order and the meters are left alone, and the kept
  // generations are not released.
  m_tornDown = true;
  postSuitePanelStep();
}

// Takes a panel out of use without deleting it; the deletion is spread over later turns by
// deleteRetiredPanelPart.
void MainWindow::retireSuitePanel(TavroMainWindow* panel) {
  if (!panel) return;
  panel->retire();
  // Out of the way of its successor's name.
  if (!m_pRetiredPanels) {
    m_pRetiredPanels = new Window(getFrame(), this, String("Retired Suite Panels"));
    m_pRetiredPanels->hide();
  }
  // Under the hidden parent the panel is out of sight and no longer stands among the main window's
  // children.
  panel->setParent(m_pRetiredPanels);
  m_retiredPanels.push_back(panel);
}

bool MainWindow::deleteRetiredPanelPart() {
  if (m_retiredPanels.empty()) return false;
  TavroMainWindow* panel = m_retiredPanels.front();
  // False means that no page was left to delete, and the emptied panel itself goes in that turn. A
  // result of true from this function tells the caller that the turn has been used.
  if (!panel->deleteNextPage()) {
    m_retiredPanels.erase(m_retiredPanels.begin());
    delete panel;
  }
  return true;
}

bool MainWindow::releaseKeptPart() {
  // Nothing is released while a rebuild is under way or a retired panel exists, because their
  // controls may still point into a kept generation.
  if (m_tornDown || !m_retiredPanels.empty() || m_keptGenerations.empty()) return false;
  // The oldest generation first, one a turn; each goes as a whole once
  // nothing else holds it.
  m_keptGenerations.erase(m_keptGenerations.begin());
  // This window's own hold was dropped by the erase above; as long as it stood, the generation
  // could not go.
  if (auto* set = dynamic_cast<DSP::AutoDSPSet*>(m_pDSPSet)) set->ReleaseRetiredGeneration();
  // Freed pages are handed back once, after the last generation, and not at each turn.
  if (m_keptGenerations.empty()) Util::ReturnFreedPagesAfter(Util::FreedPages::ShownGenerationsFreed);
  return true;
}

void MainWindow::onSampleRateChanged(float rate) {
  // Only the first announcement after a teardown prepares the rebuild. With the new set already in
  // place, or with no teardown, only the call at the end is made.
  if (m_tornDown && !m_setReady) {
    // The set is fetched again, so that the names registered next and the new panel rest on the
    // one that now stands.
    if (m_pDSP) m_pDSPSet = dynamic_cast<Controller::KeyValueCoding*>(m_pDSP->getDSPSet().get());
    registerKeyValueObjects(getCanvas(), m_pDSPSet, m_pEngine);
    registerModulePresetBrowserKey(getCanvas(), &m_modulePresetVisibility);
    m_setReady = true;
    // The panel is built a part a turn of the main loop: between the parts
    // the window paints, takes input and runs its timers.
    postSuitePanelStep();
  }
  if (m_pDSP) m_pDSP->onSampleRateChanged(rate);
}

void MainWindow::postSuitePanelStep() {
  // At most one step waits in the loop, so calls from several places do not make two chains of
  // steps.
  if (m_panelRebuildPosted) return;
  m_panelRebuildPosted = true;
  Native::getPlatformSupport().getMainLoop().postSliceFor(this, [this]() {
    // Cleared before the step runs, so that a rate change raised inside the step can post the next
    // one.
    m_panelRebuildPosted = false;
    if (rebuildSuitePanelStep()) postSuitePanelStep();
  });
}

// Does one turn of the rebuild and returns whether another is wanted. If buildStep returns true
// five times, step 0 creates the panel, steps 1 to 5 build it, step 6 installs it, step 7 loads
// the layout and step 8 makes the last connections. After that, turns release the kept
// generations.
bool MainWindow::rebuildSuitePanelStep() {
  if (deleteRetiredPanelPart()) return true;
  if (!m_tornDown) return releaseKeptPart();
  // Ends the chain of turns; onSampleRateChanged starts it again once the new set is there.
  if (!m_setReady) return false;
  // Counted only from here on, so turns spent on deleting old panels use up no step number.
  const unsigned step = m_rebuildStep++;
  if (step == 0) {
    m_pPanelInBuild = newSuitePanel(true);
    return true;
  }
  if (m_pPanelInBuild) {
    // The panel does a part of its own building at each call; true means that more is left.
    if (m_pPanelInBuild->buildStep()) return true;
    // The panel stands: it takes the place of the one torn down.
    TavroMainWindow* panel = m_pPanelInBuild;
    m_pPanelInBuild = nullptr;
    installSuitePanel(panel);
    // Out of sight until the window's layout, a turn later, puts it in place.
    panel->hide();
    connectSuitePanel();
    renewOptionsDialog();
    // The counter already stands one past the current step, so this names the next turn as the
    // layout step.
    m_finalStep = m_rebuildStep;
    return true;
  }
  if (step == m_finalStep) {
    // The layout is loaded while the picture still covers the place. The panel is shown and the
    // picture deleted in the same turn, so no half-placed panel is painted.
    loadLayout();
    // The new panel takes the place of the old one's picture.
    if (m_pTavroMainWindow) m_pTavroMainWindow->show();
    if (m_pPanelPicture && m_panelPictureReported)
      std::fprintf(stderr, "Tavro7App: the suite panel stands again after %lld ms\n",
                   static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now() - m_panelPictureSince)
                                              .count()));
    delete m_pPanelPicture;
    m_pPanelPicture = nullptr;
    return true;
  }
  connectRebuiltSuitePanel();
  rebindPresetGroups();
  // Cleared before updateTabOrder, which returns at once while the flag is set.
  m_tornDown = false;
  m_setReady = false;
  m_rebuildStep = 0;
  updateTabOrder();
  restoreFocusInSuitePanel();
  if (m_optionsWereVisible) {
    m_optionsWereVisible = false;
    if (m_pOptionsDialog) m_pOptionsDialog->showTab(checked_value<unsigned int>());
  }
  // What the old panels showed goes over the next turns.
  return !m_keptGenerations.empty();
}

// Keeps the focus as a path of window names, since pointers into the old panel would not survive
// it. Focus outside the panel leaves the path empty.
void MainWindow::rememberFocusInSuitePanel() {
  m_focusPathInSuitePanel.clear();
  Window* focus = getFrame()->getFocusWindow();
  if (!focus || !m_pTavroMainWindow->isAncestorOf(focus, false)) return;
  // Climbs from the focused window to the panel and puts each name in front, so the path reads
  // from the top down: a "Gain" knob on a page "EQ" is kept as "EQ", "Gain".
  for (Window* w = focus; w && w != m_pTavroMainWindow; w = w->getParent())
    m_focusPathInSuitePanel.insert(m_focusPathInSuitePanel.begin(), w->getName());
}

void MainWindow::restoreFocusInSuitePanel() {
  std::vector<String> path;
  // The swap empties the stored path, so it is used at most once.
  path.swap(m_focusPathInSuitePanel);
  // A focus that the user has set elsewhere in the meantime is left where it is.
  if (path.empty() || getFrame()->getFocusWindow()) return;
  Window* w = m_pTavroMainWindow;
  // A name that the new panel lacks turns the rest of the walk into null, and the focus is then
  // not set.
  for (const String& name : path) w = w ? w->findChild(name) : nullptr;
  if (w && w->isShowing()) getFrame()->setFocus(w);
}

// ---- Project, engine, transport and history events ---------------------------------------

void MainWindow::onCloseRequested() {
  // "Close Project" raises the same dialog without this flag. It is set before the dispatch so
  // that the dialog already finds it when it opens.
  m_pDialogController->setClosing(true);
  if (Command::CommandManager* commands = getCanvas()->getCommandManager())
    commands->dispatchInvocation(DialogCommand(DialogCommand::kSaveBeforeClosing));
}

void MainWindow::onProjectStateChanged(unsigned state) {
  String title = m_pProject->getStateFilePath().GetFileNameWithoutExtension();
  // States 2 and 4 count as modified here: a state file "Song.tvn" is then titled "*Song", and the
  // host window is told so in its second argument.
  if (state == 2 || state == 4) title = String("*") + title;
  getHostWindow()->setTitle(title, state == 2 || state == 4);
}

void MainWindow::markProjectModified() {
  using State = TavroApp::TavroProject::State;
  // Only the two unmodified states are moved on. A project already marked as modified is not set
  // again, so further edits raise no state change from here.
  const State state = m_pProject->getState();
  if (state == State::Saved)
    m_pProject->setState(State::SavedModified);
  else if (state == State::Untitled)
    m_pProject->setState(State::UntitledModified);
}

// Values put in place while a project opens would otherwise pass for edits; onProjectOpenEnds
// switches the command on again.
void MainWindow::onProjectOpenBegins() { setDirtyFlagCommandEnabled(false); }

void MainWindow::onProjectOpenEnds() { setDirtyFlagCommandEnabled(true); }

void MainWindow::onExportSampleRate() {
  // While the engine has no valid rate, the export controller keeps the one it was given before.
  const checked_value<float> rate = m_pEngine->getSampleRate();
  if (rate.valid()) m_pExportDialogController->setSampleRate(rate.get());
}

void MainWindow::onExportFolder() {
  // Taken from the state file's path each time a project is ready, since each project has a folder
  // of its own.
  const Util::FolderPath projectFolder = m_pProject->getStateFilePath().GetFolder();
  m_pExportDialogController->setSupportFilesFolder(
      projectFolder.GetSubFolder(TavroApp::TavroProject::getImportedAudioFolderName())
          .GetSubFolder(TavroApp::TavroProject::getSupportFilesFolderName()));
}

void MainWindow::onPreferencesRequested() {
  if (!m_pTavroMainWindow) return;
  // The dialog opens at the number of the panel in view, or at 0 when none is.
  const checked_value<unsigned int> panel = m_pTavroMainWindow->currentVisiblePanel();
  m_pTavroMainWindow->launchOptionsDialog(panel.valid() ? panel.get() : 0u);
}

void MainWindow::onTransportStateChanged() {
  if (m_pTavroMainWindow) m_pTavroMainWindow->setTransportStopped(!m_pEngine->isPlaying());
}

void MainWindow::onPlayingChanged() { m_pTransportState->playing = m_pEngine->isPlaying(); }

void MainWindow::onClipsChanged() {
  // The count has to be set first, so that the histories handed to the project match its tracks.
  m_pHistoryWindow->setTrackCount(m_pProject->getTrackCount());
  m_pProject->setTrackHistories(m_pHistoryWindow->getTrackHistories());
}

void MainWindow::onTrackRecordRead(unsigned count) {
  // Works with the count the signal carries and does not ask the project for its own.
  m_pHistoryWindow->setTrackCount(count);
  m_pProject->setTrackHistories(m_pHistoryWindow->getTrackHistories());
}

void MainWindow::onProjectClosing() {
  // Leaves exactly one history, selected and emptied, as the starting point for whatever project
  // comes next.
  m_pHistoryWindow->setTrackCount(1);
  m_pHistoryWindow->selectItem(0);
  m_pHistoryWindow->resetHistory();
}

void MainWindow::onPlayPositionRequested(int64_t position) {
  // Positions arrive as signed numbers although project and view send unsigned ones; values below
  // 2 to the power of 63 come through both conversions unchanged.
  m_pEngine->setPlayPosition(static_cast<unsigned long long>(position));
}

void MainWindow::onProjectSelection(int64_t start, int64_t end) {
  // Equal ends mean no selection, so 500 to 500 turns the loop off. The range 1 to 0, with its
  // start past its end, stands for an empty one.
  if (start < end)
    m_pEngine->setLoop(true, static_cast<unsigned long long>(start), static_cast<unsigned long long>(end));
  else
    m_pEngine->setLoop(false, 1, 0);
}

void MainWindow::onViewSelection(int64_t start, int64_t end) {
  // Here equal ends do make a loop: 500 to 500 switches it on, unlike in onProjectSelection. Only
  // a start past the end, such as 1 to 0, turns it off.
  m_pEngine->setLoop(start <= end, static_cast<unsigned long long>(start), static_cast<unsigned long long>(end));
}

void MainWindow::onPlayRangeChanged(int64_t start, int64_t end) {
  if (!m_pWaveformView) return;
  // The engine's loop has samples only, so the second range is given as empty, with its minimum
  // above its maximum.
  m_pWaveformView->setSelection(
      value_range<unsigned long long>(static_cast<unsigned long long>(start), static_cast<unsigned long long>(end)),
      value_range<float>(1.0f, 0.0f));
}

void MainWindow::onTrackAboutToBeRemoved() {
  if (!m_pWaveformView) return;
  // Raises the view's own signal with an empty range. It reaches onViewSelection as 1 and 0, and
  // since 1 is not below or equal to 0, the loop goes off before the track is removed.
  m_pWaveformView->selectionChanged(value_range<unsigned long long>(1, 0), value_range<float>(1.0f, 0.0f));
}

void MainWindow::onCurrentTrackRefresh() {
  // Has the view store its ranges when the project asks for the track's state, so that the capture
  // finds the present ones.
  if (m_pWaveformView) m_pWaveformView->storeViewRanges();
}

}  // namespace UI
