#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "TsBase/Util/Path.h"
#include "Vodove/Hosting/Plugin.h"

namespace DSP {
class Element;
class ElementHost;
}  // namespace DSP

namespace Util {
class DynamicLibrary;
}

namespace Vodove {

// Bundle entry points, looked up by these names.
typedef DSP::Element* (*ElementFactoryCreateFunction)(unsigned index, DSP::ElementHost* host,
                                                      DSP::ChannelConfig config, float sampleRate);
typedef void (*ElementFactoryDestroyFunction)(DSP::Element* element);
extern const char kElementFactoryCreateName[];   // "ElementFactory_Create"
extern const char kElementFactoryDestroyName[];  // "ElementFactory_Destroy"

// One of the system's own elements through the hosted plug-in interface.
// Parameters are numbered in the order of the element's parameter map (by
// name); the state is the parameter values (float 4 bytes, bool 1, enumeration
// u32, little-endian), then a u32 count and the element's extra bytes.
class ElementPlugin : public Plugin {
 public:
  ElementPlugin(DSP::Element* element, DSP::ElementHost* host);
  // No element yet: a derived kind attaches its own.
  ElementPlugin(DSP::ChannelConfig config, DSP::ElementHost* host, float sampleRate);
  // An element made by a bundle's "ElementFactory_Create"; without the bundle,
  // either entry point or an element the plug-in is not loaded.
  ElementPlugin(const Util::FilePath& bundle, unsigned index, DSP::ChannelConfig config, DSP::ElementHost* host,
                float sampleRate);
  ~ElementPlugin() override;

  // Only when no element is attached yet.
  void attachElement(DSP::Element* element, bool owns);
  void setOwnsElement(bool owns) { ownsElement = owns; }
  DSP::Element* getElement() const { return element; }

  bool isLoaded() override { return element != nullptr; }
  uint32_t getKind() override { return 0; }
  PluginID getPluginID() override { return PluginID(); }
  String getName() override;
  uint32_t getLatency(DSP::ElementThreadID thread) override;
  void idle() override;
  checked_value<bool> hasEditor() override { return false; }
  void getEditorSize(int& width, int& height) override { width = height = 0; }
  bool openEditor(void*, int, int) override { return false; }
  void closeEditor() override {}
  uint32_t getNumParameters() override;
  String getParameterName(uint32_t index) override;
  PluginParamInfo getParameterInfo(uint32_t index) override;
  String getParameterLabel(uint32_t index) override;
  bool getParameterFlag(uint32_t index) override;
  String getParameterValueName(uint32_t index, uint32_t value) override;
  float getParameterValue(DSP::ElementThreadID thread, uint32_t index) override;
  void setParameterValue(DSP::ElementThreadID thread, uint32_t index, float value) override;
  void saveState(DSP::ElementThreadID thread, std::vector<uint8_t>& out) override;
  bool restoreState(DSP::ElementThreadID thread, uint32_t size, const uint8_t* bytes) override;
  void reset() override;
  bool isRealtimeCapable() override;
  void render(uint32_t frames, uint32_t channels, float** buffers) override;
  void sendMIDIEvents(uint32_t, const MIDIEvent*) override {}
  bool isOfflineCapable() override;
  bool processRegions(DSP::ElementOfflineHost& host) override;

 protected:
  // Feeds the engine host's transport when the host is the engine's.
  void onTransport(const TransportInfo& transport) override;
  // A free hook for derived kinds.
  virtual void onHook() {}

 private:
  struct ParamTable;
  void buildParamTable();

  std::unique_ptr<Util::DynamicLibrary> library;
  DSP::Element* element = nullptr;
  DSP::ElementHost* host;
  std::unique_ptr<ParamTable> paramTable;
  ElementFactoryDestroyFunction destroyFunction = nullptr;
  bool ownsElement = true;
};

}  // namespace Vodove
