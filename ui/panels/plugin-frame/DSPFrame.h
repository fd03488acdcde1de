#pragma once

#include <cstdint>

#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"
#include "controller/Param.h"
#include "ui/core/Frame.h"

class Plugin;

namespace Util {
class ConfigFile;
}

namespace DSP {
class PluginDSPSet;
}

namespace UI {

class Canvas;

// What a plug-in editor's frame asks of the window that made it.
class DSPFrameOwner {
 public:
  // The developer console's prompt, opened by the frame's mouse gesture.
  virtual void openConsolePrompt() = 0;

 protected:
  ~DSPFrameOwner() = default;
};

// The frame of a plug-in editor. It is the editor's controller set (float,
// bool and enum parameters by key path, or by element and parameter name)
// and carries the editor's plug-in context; a Command-Shift-Option double
// click in its top-left 20 x 20 pixels opens the owner's console prompt.
class DSPFrame : public ControllerSetFrame {
 public:
  // From a plug-in: the set, preferences and audio configuration are the
  // plug-in's as they are now.
  DSPFrame(Canvas* canvas, const Point& drawOrigin, Plugin* plugin, const String& name, const Rect& rect,
           DSPFrameOwner* ownerWindow);
  // Without a plug-in: the channel count follows from the layout.
  DSPFrame(Canvas* canvas, const Point& drawOrigin, const String& name, const Rect& rect, DSP::PluginDSPSet* dspSet,
           float sampleRate, int32_t channelLayout, Util::ConfigFile* configFile);
  ~DSPFrame() override;

  bool filterMouseEvent(unsigned type, const Point& point, unsigned flags, int extra) override;

  // By '.'-separated key path through the frame's key-value coding; none
  // unless the path holds exactly a pointer of that parameter type.
  Controller::FloatParam* getFloatController(const String& keyPath) override;
  Controller::BoolParam* getBoolController(const String& keyPath) override;
  Controller::EnumParam* getEnumController(const String& keyPath) override;

  // The named element's controller for the parameter; none without that
  // element (or without a set).
  Controller::FloatParam* GetElementFloatController(const String& element, const String& param);
  Controller::BoolParam* GetElementBoolController(const String& element, const String& param);
  Controller::EnumParam* GetElementEnumController(const String& element, const String& param);

  Plugin* plugin = nullptr;
  DSP::PluginDSPSet* dspSet = nullptr;
  Util::ConfigFile* configFile = nullptr;
  DSPFrameOwner* ownerWindow = nullptr;
  float sampleRate = 0.0f;
  int32_t channelCount = 0;
  int32_t channelLayout = 0;
};

}  // namespace UI
