#pragma once

#include <cstddef>
#include <cstdint>

class Plugin;

namespace Util {
class ConfigFile;
}

namespace DSP {
class PluginDSPSet;
}

namespace UI {

class Window;
class DSPFrame;

// A mixin of widgets that need their editor's plug-in context. It reaches
// the context through the widget's frame, which must be a DSPFrame: in any
// other frame (or without a window) every answer is none or zero.
class PluginWindow {
 public:
  explicit PluginWindow(Window* window = nullptr) : pluginWindow_(window) {}

  Window* getPluginWindow() const { return pluginWindow_; }
  DSPFrame* getDSPFrame() const;
  Plugin* getPlugin() const;
  DSP::PluginDSPSet* getDSPSet() const;
  Util::ConfigFile* getConfigFile() const;
  float getSampleRate() const;
  int32_t getChannelConfig() const;
  int32_t getNumChannels() const;

  // How often a context value was asked of a window that has no DSP frame
  // (the answer was then none or zero), process-wide.
  static size_t missingFrameCount();

 private:
  Window* pluginWindow_;
};

}  // namespace UI
