/*
 * Loads an outside bundle, makes a pair of DSP objects in it and wraps them in an element that the
 * base class drives as a plug-in. The constructor does the loading; a failure at some step leaves
 * element_ null, and the other methods test for that instead of expecting an exception. The editor
 * is built on demand by openEditor around that element and a canvas, and closeEditor takes it
 * apart. Lifetimes nest: the panel uses the element, the element holds the objects, and the
 * objects are freed by code inside the bundle, so teardown runs in that order.
 */
#include "Vodove/TestableDSP/TestableDSPPlugin.h"

#include "TsBase/Util/ConfigFile.h"
#include <sys/stat.h>

#include "TsBase/Util/DynamicLibrary.h"
#include "Vodove/Hosting/PluginHost.h"
#include "devtools/testable/TestableDSPHostElement.h"
#include "devtools/testable/panel/TestableDSPUI.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Canvas.h"
#include "ui/core/CreationHooks.h"
#include "ui/core/Frame.h"
#include "ui/widgets/ComboBox.h"

namespace Vodove {

namespace {

std::shared_ptr<TestableDSP> MakeObject(Util::DynamicLibrary& library, unsigned index, const char** argv) {
  auto version = reinterpret_cast<TestableDSPBundle::GetFactoryVersionFunction>(
      library.GetSymbol(TestableDSPBundle::kGetFactoryVersionName));
  auto create = reinterpret_cast<TestableDSPBundle::CreateFunction>(library.GetSymbol(TestableDSPBundle::kCreateName));
  auto destroy =
      reinterpret_cast<TestableDSPBundle::DestroyFunction>(library.GetSymbol(TestableDSPBundle::kDestroyName));
  // The version is compared before create is called, so a bundle with another factory version
  // never runs its object code.
  if (!version || !create || !destroy || version() != TestableDSPBundle::kFactoryVersion) return nullptr;
  TestableDSP* object = create(index, 2, argv);
  if (!object) return nullptr;
  // The bundle's own destroy function becomes the deleter, so the object is freed by the module
  // that allocated it. The bundle must therefore stay loaded until the last shared_ptr is gone.
  return std::shared_ptr<TestableDSP>(object, destroy);
}

bool IsFolder(const Util::FilePath& path) {
  struct stat info;
  // A path that cannot be examined counts as a file, and the load that follows then reports the
  // failure.
  return ::stat(path.GetNativePathString().CStr(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

// Members are destroyed in reverse order, so the panel goes before the window, canvas and
// preferences it was built on.
struct TestableDSPPlugin::Editor {
  std::unique_ptr<Util::ConfigFile> preferences;
  std::unique_ptr<UI::Canvas> ownCanvas;
  UI::Canvas* canvas = nullptr;
  std::unique_ptr<UI::Native::HostWindow> hostWindow;
  std::unique_ptr<UI::TestableDSPUI> panel;
};

TestableDSPPlugin::TestableDSPPlugin(const TestableDSPPluginID& id, float sampleRate, DSP::ChannelConfig config,
                                     DSP::ElementHost& host, UI::Canvas* canvas)
    : ElementPlugin(config, &host, sampleRate) {
  // Both texts are named locals because argv keeps only pointers into them; they must live until
  // the two MakeObject calls return.
  const String rateText = String::Number(sampleRate, -1);
  const String configText = DSP::GetChannelConfigName(config);
  const char* argv[] = {rateText.CStr(), configText.CStr()};

  if (id.index.valid() && !id.path.IsEmpty()) {
    bundle_.reset(IsFolder(id.path) ? new Util::DynamicLibrary(Util::FolderPath(id.path.GetPathString()))
                                    : new Util::DynamicLibrary(id.path));
    if (bundle_->Load()) {
      std::shared_ptr<TestableDSP> dsp = MakeObject(*bundle_, id.index.get(), argv);
      std::shared_ptr<TestableDSP> ui = MakeObject(*bundle_, id.index.get(), argv);
      // If just one object was made, its shared_ptr destroys it at the end of this block, while
      // bundle_ is still loaded.
      if (dsp && ui) {
        element_.reset(new DSP::TestableDSPHostElement(&host, config, dsp, ui, sampleRate));
        // The element is destroyed here, before the bundle that frees its objects.
        attachElement(element_.get(), false);
      }
    }
  }
  name_ = element_ ? element_->GetName() : String("Invalid Element");

  // Made even when loading failed, so getCanvas still has a canvas to return.
  editor_.reset(new Editor);
  if (canvas) {
    editor_->canvas = canvas;
  } else {
    editor_->ownCanvas.reset(new UI::Canvas(name_ + " TDSP Canvas", 0, 0, "", ""));
    UI::CreationHooks* hooks = editor_->ownCanvas->getCreationHooks();
    *hooks = UI::getCreationHooks();
    // The creator is copied out first, because the wrapper that calls it is about to take its
    // place in hooks.
    const UI::CreationHooks::ComboBoxCreator combo = hooks->getComboBoxCreator();
    if (combo)
      hooks->setComboBoxCreator([combo](UI::Frame* frame, UI::Window* parent, String name, String label,
                                        Controller::EnumParam* param) -> UI::ComboBox* {
        UI::ComboBox* box = combo(frame, parent, name, label, param);
        if (box) {
          box->labelAbove = true;
          box->layoutChildren();
        }
        return box;
      });
    editor_->canvas = editor_->ownCanvas.get();
  }
}

TestableDSPPlugin::~TestableDSPPlugin() {
  closeEditor();
  editor_->ownCanvas.reset();
  editor_->preferences.reset();
  editor_.reset();
  // Releasing the element can call the bundle's destroy function, so this has to come before
  // bundle_ is reset.
  element_.reset();
  bundle_.reset();
}

String TestableDSPPlugin::getName() { return name_; }

DSP::TestableDSPHostElement* TestableDSPPlugin::getTestableElement() const { return element_.get(); }
UI::Canvas* TestableDSPPlugin::getCanvas() const { return editor_ ? editor_->canvas : nullptr; }
UI::Window* TestableDSPPlugin::getPanel() const { return editor_ ? editor_->panel.get() : nullptr; }

void TestableDSPPlugin::getEditorSize(int& width, int& height) {
  width = kEditorWidth;
  height = kEditorHeight;
}

bool TestableDSPPlugin::isEditorOpen() { return editor_ && editor_->panel && editor_->hostWindow; }

bool TestableDSPPlugin::openEditor(void* parentView, int x, int y) {
  if (!editor_ || !element_) return false;
  if (isEditorOpen()) closeEditor();
  // Rect edges are inclusive, hence the - 1: x = 10 gives 10 to 709, which is 700 columns.
  const UI::Rect rect(x, x + kEditorWidth - 1, y, y + kEditorHeight - 1);
  editor_->hostWindow.reset(UI::Native::createHostWindow(editor_->canvas, name_ + " TDSP Frame"));
  if (!editor_->hostWindow) return false;
  UI::Native::HostWindowStyle style;
  editor_->hostWindow->open(static_cast<UI::Native::NativeView*>(parentView), nullptr, name_ + " HostWindow", rect,
                            false, true, style, false);
  UI::Frame* frame = editor_->hostWindow->getFrame();
  if (!frame) {
    editor_->hostWindow.reset();
    return false;
  }
  frame->setRect(UI::Rect(0, kEditorWidth - 1, 0, kEditorHeight - 1));
  frame->setBackgroundColor(0xFF363B47u);
  frame->setDrawEnabled(true);
  // No panel exists at this point, so replacing the preferences cannot leave one with a dangling
  // pointer.
  editor_->preferences.reset(new Util::ConfigFile(kPreferencesDomain));
  editor_->panel.reset(new UI::TestableDSPUI(frame, nullptr, name_ + " TDSP UI", editor_->preferences.get()));
  editor_->panel->setBounds(0, 0, kEditorWidth, kEditorHeight);
  editor_->panel->setElement(element_.get());
  frame->setRootWindow(editor_->panel.get());
  return true;
}

// Detaches the panel from the frame before destroying it, so the frame never holds a dead root
// window. Calling it again finds null pointers and does nothing. The canvas and preferences stay
// for the next openEditor.
void TestableDSPPlugin::closeEditor() {
  if (!editor_) return;
  if (editor_->hostWindow && editor_->hostWindow->getFrame())
    editor_->hostWindow->getFrame()->setRootWindow(nullptr);
  editor_->panel.reset();
  editor_->hostWindow.reset();
}

void TestableDSPPlugin::installFactory() {
  PluginHost::setTestableDSPPluginFactory([](const TestableDSPPluginID& id, float sampleRate,
                                             DSP::ChannelConfig config, DSP::ElementHost& host,
                                             UI::Canvas* canvas) -> std::unique_ptr<Plugin> {
    // The result is non-null even when the bundle did not load; callers have to ask the plug-in
    // itself whether it holds an element.
    return std::unique_ptr<Plugin>(new TestableDSPPlugin(id, sampleRate, config, host, canvas));
  });
}

}  // namespace Vodove
