// Project state files (.tvn) through the session view: the project opens the
// fuzzed state file over two audio files of its folder (one second of stereo
// and ten minutes of mono), its tracks become the engine's, and the track
// view shows the current one at a fuzzed zoom, painted into memory.
//
// Input: 8 bytes of zoom (the first visible sample as a share of the track,
// then the number of visible samples), then the state file.
//
// With TAVRO_TVN_SEEDS=FOLDER the program saves projects with trims, fades,
// segments and view ranges into the folder and exits: the seeds of
// fuzz/corpus/project_view are made that way.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/Dir.h"
#include "TsBase/Util/ResourceManager.h"
#include "Vodove/Hosting/ElementHostImpl.h"
#include "app-frame/Analytics.h"
#include "app-frame/TaskMaster.h"
#include "app/clips/TavroClipController.h"
#include "app/controllers/SessionClipsController.h"
#include "app/controllers/TransportController.h"
#include "app/engine/AudioEngine.h"
#include "app/engine/TavroDSP.h"
#include "app/project/TavroProject.h"
#include "app/project/legacy/LegacyProjectHandler.h"
#include "app/session/TransportState.h"
#include "app/session/WaveformNavigationView.h"
#include "controller/ParamConfigFile.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/TavroDSPSet.h"
#include "dsp/chain/TavroPluginInstantiator.h"
#include "dsp/modules/FadeElement.h"
#include "fuzz/FuzzSupport.h"
#include "ui/cocoa/NativeView.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/LayoutFile.h"
#include "ui/graphics/MemoryDrawContext.h"
#include "ui/views/audio-canvas/AudioCanvas.h"
#include "ui/views/audio-canvas/AudioUpdater.h"
#include "ui/views/audio-canvas/TimeScale.h"

namespace {

const int kWidth = 1290, kHeight = 192;
const char* const kProject = "Fuzz";

// The track view's part of the application's main window layout.
const char* const kTrackViewLayout = R"(<?xml version="1.0" standalone="yes" ?>
<TsCanvasLayout-1>
  <Child Name="Track View" X="0" Y="0" Width="1290" Height="192">
    <Child Name="WaveformNavigationView Audio Display Frame" X="0" Y="0" Width="1290" Height="192">
      <Child Name="Selection Overlay" X="6" Y="6" Width="1278" Height="161"/>
      <Child Name="Trim &amp; Fade Overlay" X="6" Y="6" Width="1278" Height="161">
        <Property Name="Trim Start Param KeyPath" Type="KeyPath" Value="controller.TrimsAndFades.TrimStartSample"/>
        <Property Name="Trim End Param KeyPath" Type="KeyPath" Value="controller.TrimsAndFades.TrimEndSample"/>
        <Property Name="Fade In Param KeyPath" Type="KeyPath" Value="controller.TrimsAndFades.FadeInRange"/>
        <Property Name="Fade Out Param KeyPath" Type="KeyPath" Value="controller.TrimsAndFades.FadeOutRange"/>
        <Property Name="Fade In Type Param KeyPath" Type="KeyPath" Value="dsp.Fade In Out.Fade In Type"/>
        <Property Name="Fade Out Type Param KeyPath" Type="KeyPath" Value="dsp.Fade In Out.Fade Out Type"/>
        <Child Name="FadeInStartHandle"><Property Name="Image" Type="Image" Value="UI/png/TrimsAndFades/handle.png"/></Child>
        <Child Name="FadeInEndHandle"><Property Name="Image" Type="Image" Value="UI/png/TrimsAndFades/handle.png"/></Child>
        <Child Name="FadeOutStartHandle"><Property Name="Image" Type="Image" Value="UI/png/TrimsAndFades/handle.png"/></Child>
        <Child Name="FadeOutEndHandle"><Property Name="Image" Type="Image" Value="UI/png/TrimsAndFades/handle.png"/></Child>
      </Child>
      <Child Name="Trim &amp; Fade Waveform Tinting" X="6" Y="6" Width="1278" Height="161"/>
      <Child Name="Segmentation View" X="6" Y="155" Width="1278" Height="12"/>
    </Child>
  </Child>
</TsCanvasLayout-1>
)";

// A 16-bit PCM WAV header for `frames` frames; the samples are the file's
// holes (zeros), so that a long track costs no disk.
void writeWav(const std::string& path, unsigned channels, unsigned rate, uint32_t frames, bool tone) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return;
  const uint32_t bytes = frames * channels * 2;
  unsigned char h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0};
  auto put32 = [&h](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) h[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  auto put16 = [&h](int at, unsigned v) {
    h[at] = static_cast<unsigned char>(v);
    h[at + 1] = static_cast<unsigned char>(v >> 8);
  };
  put32(4, 36 + bytes);
  put16(22, channels);
  put32(24, rate);
  put32(28, rate * channels * 2);
  put16(32, channels * 2);
  put16(34, 16);
  std::memcpy(h + 36, "data", 4);
  put32(40, bytes);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return;
  bool ok = ::write(fd, h, sizeof h) == static_cast<ssize_t>(sizeof h);
  if (tone) {
    std::vector<int16_t> samples(static_cast<size_t>(frames) * channels);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>((i * 37) % 16000 - 8000);
    ok = ok && ::write(fd, samples.data(), samples.size() * 2) == static_cast<ssize_t>(samples.size() * 2);
  }
  ok = ok && ::ftruncate(fd, static_cast<off_t>(sizeof h) + bytes) == 0;
  ::close(fd);
  if (!ok) ::unlink(path.c_str());
}

struct Host {
  Host()
      : dsp(String("DSP/DSPSet.xml"), DSP::kChannelConfigStereo, TavroApp::TavroDSP::DSPSetFactory(),
            TavroApp::TavroDSP::HubFactory(), 44100.0f),
        engine(dsp.getElementHost(), dsp.getDSPSet().get(), &taskMaster, DSP::kChannelConfigStereo,
               boost::function<void()>()),
        instantiator(dsp.getDSPSet().get(), dsp.getElementHost().get(), nullptr, &taskMaster),
        project(engine, dsp, taskMaster, instantiator, nullptr,
                std::unique_ptr<TavroApp::LegacyProjectHandler>(
                    new TavroApp::LegacyProjectHandler(&dsp, instantiator.GetPluginManager()))),
        canvas("ProjectViewFuzz", 1, 1, String(""), String("UI/Layout")),
        frame(&canvas, UI::Point(0, 0), UI::Rect(0, kWidth - 1, 0, kHeight - 1)),
        context("ProjectViewFuzz Paint"),
        audioCanvas(44100.0f),
        preferences(String("com.tessaly.fuzz")),
        follow(false, &preferences, String("PlayheadFollowsPlayback"), true),
        clips(&engine, &project),
        transport(&engine, &clips, &follow) {
    canvas.setKeyWindowTracking(false);
    // The keys of the application's layout: the DSP set, and the engine's
    // trims and fades under the product's controllers.
    DSP::AutoDSPSet* set = dsp.getDSPSet().get();
    canvas.registerKeyValueObject(String("dsp"), static_cast<Controller::KeyValueCoding*>(set));
    if (auto* product = dynamic_cast<DSP::TavroDSPSet*>(set))
      if (product->controllerMap) {
        product->controllerMap->insert(std::make_pair(
            String("TrimsAndFades"), boost::any(static_cast<Controller::KeyValueCoding*>(&engine.getKeyValueCodingMap()))));
        canvas.registerKeyValueObject(String("controller"),
                                      static_cast<Controller::KeyValueCoding*>(product->controllerMap.get()));
      }
    view = new UI::WaveformNavigationView(&audioCanvas, &frame, nullptr, &updater, &transportState, &transport,
                                          &engine, false, nullptr);
    const std::string layout = FuzzSupport::ScratchFolder::Get().Write(
        "track.layout", reinterpret_cast<const uint8_t*>(kTrackViewLayout), std::strlen(kTrackViewLayout));
    UI::LayoutFile::loadLayoutFileAndNotify(String(layout), &frame, nullptr);
    context.setSize(UI::Size(kWidth, kHeight), 1.0f);
    context.setOrigin(UI::Point(0, 0));
    context.setClip(UI::Rect(0, kWidth - 1, 0, kHeight - 1));
    frame.attachNativeView(&nativeView, &context);
    frame.setDrawEnabled(true);

    folder = FuzzSupport::ScratchFolder::Get().Path() + "/" + kProject;
    imported = folder + "/" + TavroApp::TavroProject::getImportedAudioFolderName().StdString();
    ::mkdir(folder.c_str(), 0700);
    ::mkdir(imported.c_str(), 0700);
    stateFile = folder + "/" + kProject + ".tvn";
  }
  ~Host() {
    frame.attachNativeView(nullptr, nullptr);
    delete view;
  }

  void writeAudio() {
    writeWav(imported + "/Song.wav", 2, 44100, 44100, true);
    writeWav(imported + "/Long.wav", 1, 44100, 44100 * 600, false);
  }

  bool tracksReady() {
    for (const auto& t : project.getTracks())
      if (!t || !t->isReady()) return false;
    return true;
  }
  void settle() {
    for (int i = 0; i < 400 && !tracksReady(); ++i) {
      taskMaster.poll();
      engine.update();
      ::usleep(100);
    }
    for (int i = 0; i < 4; ++i) {
      taskMaster.poll();
      engine.update();
    }
  }
  void paint() {
    frame.invalidateRect(UI::Rect(0, kWidth - 1, 0, kHeight - 1), false);
    frame.paint(true);
  }

  Tasks::TaskMaster taskMaster;
  TavroApp::TavroDSP dsp;
  AudioEngine::AudioEngine engine;
  TavroPluginInstantiator instantiator;
  TavroApp::TavroProject project;
  UI::Canvas canvas;
  UI::Frame frame;
  UI::Native::NativeView nativeView{nullptr};
  UI::MemoryDrawContext context;
  UI::AudioCanvas audioCanvas;
  UI::AudioUpdater updater;
  UI::TransportState transportState;
  Util::ConfigFile preferences;
  Controller::BoolParamConfigFile follow;
  UIControllers::SessionClipsController clips;
  UIControllers::TransportController transport;
  UI::WaveformNavigationView* view = nullptr;
  std::string folder, imported, stateFile;
};

void prepare() {
  setenv("HOME", FuzzSupport::ScratchFolder::Get().Path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (FuzzSupport::ScratchFolder::Get().Path() + "/config").c_str(), 1);
  Util::ResourceManager& resources = Util::ResourceManager::GetInstance();
  if (!resources.IsLoaded()) resources.LoadArchive(Util::FolderPath("/nonexistent"));
}

// Ended at exit before the worker threads it started are joined: its
// waveform updater's thread waits until the updater stops it.
Host& host() {
  static bool prepared = (prepare(), true);
  static Host made;
  static bool synchronous = (made.taskMaster.setRunSynchronously(), true);
  (void)prepared;
  (void)synchronous;
  return made;
}

// Shows the current track at the zoom: the first visible sample as a share
// of the track and the number of samples shown.
void zoomAndPaint(Host& h, uint32_t startShare, uint32_t span) {
  UI::TimeScale& scale = h.view->getTimeScale();
  if (scale.length > 0) {
    const uint64_t length = scale.length;
    const uint64_t first = static_cast<uint64_t>((static_cast<unsigned __int128>(length) * startShare) >> 32);
    const uint64_t count = span == 0 ? 1 : span;
    const uint64_t last = first + count - 1 < length ? first + count - 1 : length - 1;
    scale.setViewRange(UI::TimeScale::SampleRange(first, last), true);
  }
  h.paint();
}

// Projects with the view ranges, trims, fades and segments a user makes.
void writeSeeds(Host& h, const std::string& out) {
  struct Seed {
    const char* name;
    const char* file;
    long long trimStart, trimEnd, fadeIn, fadeOut;
    uint64_t viewStart, viewEnd;
  };
  const Seed seeds[] = {
      {"song", "Song.wav", 0, 44099, 4410, 8820, 0, 44099},
      {"song-zoomed", "Song.wav", 100, 40000, 2000, 3000, 1000, 1003},
      {"long", "Long.wav", 44100, 44100 * 590, 44100 * 3, 44100 * 5, 0, 44100 * 600 - 1},
      {"long-few-samples", "Long.wav", 0, 44100 * 600 - 1, 44100 * 200, 44100 * 100, 44100 * 300, 44100 * 300 + 2},
  };
  for (const Seed& s : seeds) {
    h.project.closeProject(false);
    h.writeAudio();
    std::ofstream(h.stateFile) << "<State><ProductVersion>7.0</ProductVersion><SamplingRate>44100.000000"
                                  "</SamplingRate><OpenClip><ClipTrackNumber>1</ClipTrackNumber><ClipPath>"
                               << s.file << "</ClipPath><OriginalFilename>" << s.file
                               << "</OriginalFilename></OpenClip><SelectedTrack>0</SelectedTrack></State>";
    h.project.openProject(Util::FilePath(String(h.stateFile.c_str())));
    h.settle();
    Controller::KeyValueCodingMap& trims = h.engine.getKeyValueCodingMap();
    using Range = DSP::FadeInOut::SampleRange;
    h.engine.getTrimStartParam().set(s.trimStart);
    h.engine.getTrimEndParam().set(s.trimEnd);
    if (auto* p = boost::any_cast<DSP::FadeInOut::FadeRangeParam*>(&trims[String("FadeInRange")]))
      (*p)->set(Range(s.trimStart, s.trimStart + s.fadeIn - 1));
    if (auto* p = boost::any_cast<DSP::FadeInOut::FadeRangeParam*>(&trims[String("FadeOutRange")]))
      (*p)->set(Range(s.trimEnd - s.fadeOut, s.trimEnd - 1));
    if (Controller::TavroClipController* track = h.engine.getCurrentClipController()) {
      Segment a, b;
      a.startTime = 0.0f;
      a.endTime = 0.5f;
      a.label = "music";
      b.startTime = 0.5f;
      b.endTime = 1.0f;
      b.label = "silence";
      track->getSegments() = {a, b};
    }
    h.view->getTimeScale().setViewRange(UI::TimeScale::SampleRange(s.viewStart, s.viewEnd), true);
    h.view->storeViewRanges();
    h.project.saveProject();
    std::ifstream in(h.stateFile, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Zoom bytes: the whole track.
    const std::string seed = std::string(8, '\0') + text;
    if (std::FILE* f = std::fopen((out + "/" + s.name).c_str(), "wb")) {
      std::fwrite(seed.data(), 1, seed.size(), f);
      std::fclose(f);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* out = std::getenv("TAVRO_TVN_SEEDS")) {
    writeSeeds(host(), out);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Host& h = host();
  FuzzSupport::Bytes bytes(data, size);
  const uint32_t startShare = bytes.Take32();
  const uint32_t span = bytes.Take32();
  h.writeAudio();
  if (std::FILE* f = std::fopen(h.stateFile.c_str(), "wb")) {
    if (bytes.size()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  h.project.openProject(Util::FilePath(String(h.stateFile.c_str())));
  h.settle();
  h.paint();
  zoomAndPaint(h, startShare, span);
  h.project.closeProject(false);
  h.settle();
  return 0;
}
