/*
 * Answers a widget's questions about its editor by casting the window's frame to DSPFrame and
 * reading the field asked for. The value getters share one helper that counts each miss, while
 * getDSPFrame() itself does not count.
 */
#include "ui/panels/plugin-frame/PluginWindow.h"

#include <atomic>

#include "ui/core/Window.h"
#include "ui/panels/plugin-frame/DSPFrame.h"

namespace UI {

namespace {
// Relaxed order is enough, because the number stands alone and no other data is published through
// it.
std::atomic<size_t> missingFrames{0};

// The window's DSP frame; a miss is counted.
DSPFrame* contextFrame(const PluginWindow& w) {
  DSPFrame* frame = w.getDSPFrame();
  if (!frame) missingFrames.fetch_add(1, std::memory_order_relaxed);
  return frame;
}
}  // namespace

DSPFrame* PluginWindow::getDSPFrame() const {
  // The cast is checked at run time, so a frame of another class gives null instead of being read
  // as a DSPFrame.
  return pluginWindow_ ? dynamic_cast<DSPFrame*>(pluginWindow_->getFrame()) : nullptr;
}

Plugin* PluginWindow::getPlugin() const {
  DSPFrame* frame = contextFrame(*this);
  return frame ? frame->plugin : nullptr;
}

DSP::PluginDSPSet* PluginWindow::getDSPSet() const {
  DSPFrame* frame = contextFrame(*this);
  return frame ? frame->dspSet : nullptr;
}

Util::ConfigFile* PluginWindow::getConfigFile() const {
  DSPFrame* frame = contextFrame(*this);
  return frame ? frame->configFile : nullptr;
}

float PluginWindow::getSampleRate() const {
  DSPFrame* frame = contextFrame(*this);
  return frame ? frame->sampleRate : 0.0f;
}

int32_t PluginWindow::getChannelConfig() const {
  DSPFrame* frame = contextFrame(*this);
  return frame ? frame->channelLayout : 0;
}

int32_t PluginWindow::getNumChannels() const {
  DSPFrame* frame = contextFrame(*this);
  return frame ? frame->channelCount : 0;
}

size_t PluginWindow::missingFrameCount() { return missingFrames.load(std::memory_order_relaxed); }

}  // namespace UI
