#pragma once

#include <memory>

#include "Vodove/Hosting/ElementPlugin.h"
#include "Vodove/Hosting/PluginID.h"

namespace DSP {
class TestableDSPHostElement;
}
namespace UI {
class Canvas;
class Window;
}
namespace Util {
class DynamicLibrary;
}

namespace Vodove {

// The hosted plug-in of kind TDSP: two testable DSP objects from an outside
// bundle as a testable-DSP element, with the testable-DSP panel as editor.
class TestableDSPPlugin : public ElementPlugin {
 public:
  static constexpr int kEditorWidth = 700;
  static constexpr int kEditorHeight = 450;
  static constexpr const char* kPreferencesDomain = "VodoveTDSPHost";

  // canvas: the one the editor is made on; null makes one of its own.
  TestableDSPPlugin(const TestableDSPPluginID& id, float sampleRate, DSP::ChannelConfig config,
                    DSP::ElementHost& host, UI::Canvas* canvas);
  ~TestableDSPPlugin() override;

  uint32_t getKind() override { return PluginID::TDSP; }
  String getName() override;
  checked_value<bool> hasEditor() override { return true; }
  void getEditorSize(int& width, int& height) override;
  bool isEditorOpen() override;
  bool openEditor(void* parentView, int x, int y) override;
  void closeEditor() override;

  DSP::TestableDSPHostElement* getTestableElement() const;
  // The canvas in use, and the open panel (null while closed).
  UI::Canvas* getCanvas() const;
  UI::Window* getPanel() const;

  // Installs the maker of this kind in the plug-in host (UI thread, at start).
  static void installFactory();

 private:
  struct Editor;
  // Declared first: the bundle stays loaded until both objects are gone.
  std::unique_ptr<Util::DynamicLibrary> bundle_;
  std::unique_ptr<DSP::TestableDSPHostElement> element_;
  std::unique_ptr<Editor> editor_;
  String name_;
};

}  // namespace Vodove
