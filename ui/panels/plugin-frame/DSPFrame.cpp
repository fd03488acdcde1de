/*
 * Gives an editor's widgets their parameters and plug-in context from one frame. Parameters are
 * found either by key path, through the frame's key-value lookup, or by element name, through the
 * DSP set's element and its controller set; both ways answer null when a step fails. The
 * constructors fill the context fields once, and nothing here refreshes them. Mouse events pass
 * through the filter, which takes only the console gesture.
 */
#include "ui/panels/plugin-frame/DSPFrame.h"

#include <exception>

#include <boost/any.hpp>

#include "PluginCore/Plugin.h"
#include "PluginCore/PluginDSPSet.h"
#include "dsp/element/ChannelConfig.h"
#include "dsp/element/ElementDispatcher.h"
#include "ui/core/KeyCodes.h"

namespace UI {

namespace {

// The parameter that the path names, when the value holds exactly T*.
template <class T>
T* paramAt(Frame& frame, const String& keyPath) {
  // A lookup that throws counts as not found. The pointer form of any_cast then yields null
  // instead of throwing when the stored type differs, so a pointer to a derived parameter class is
  // refused too.
  boost::any value;
  try {
    value = frame.getValueForKeyPath(keyPath);
  } catch (const std::exception&) {
    return nullptr;
  }
  T* const* p = boost::any_cast<T*>(&value);
  return p ? *p : nullptr;
}

Controller::ControllerSet* controllersOf(DSP::PluginDSPSet* set, const String& element) {
  if (!set) return nullptr;
  DSP::ElementDispatcher* e = set->GetElement(element);
  return e ? e->GetControllerSet() : nullptr;
}

}  // namespace

DSPFrame::DSPFrame(Canvas* canvas, const Point& drawOrigin, Plugin* plugin_, const String& name, const Rect& rect,
                   DSPFrameOwner* ownerWindow_)
    : ControllerSetFrame(canvas, drawOrigin, rect, name), plugin(plugin_), ownerWindow(ownerWindow_) {
  // Without a plug-in the fields keep the null and zero defaults of their declarations. The set
  // and preferences are pointers into the plug-in, while the rate, layout and count are copies.
  if (plugin) {
    dspSet = &plugin->GetDSPSet();
    configFile = &plugin->GetPreferences();
    sampleRate = plugin->GetSampleRate();
    channelLayout = plugin->GetChannelConfig();
    channelCount = int32_t(plugin->GetChannelCount());
  }
}

// The count is computed from the constructor's argument, not from the member: channelCount is
// declared before channelLayout and so is initialised first.
DSPFrame::DSPFrame(Canvas* canvas, const Point& drawOrigin, const String& name, const Rect& rect,
                   DSP::PluginDSPSet* dspSet_, float sampleRate_, int32_t channelLayout_, Util::ConfigFile* configFile_)
    : ControllerSetFrame(canvas, drawOrigin, rect, name),
      dspSet(dspSet_),
      configFile(configFile_),
      sampleRate(sampleRate_),
      channelCount(int32_t(DSP::GetChannelCount(DSP::ChannelConfig(channelLayout_)))),
      channelLayout(channelLayout_) {}

DSPFrame::~DSPFrame() = default;

bool DSPFrame::filterMouseEvent(unsigned type, const Point& point, unsigned flags, int /*extra*/) {
  if (type != MouseLeftDoubleClick && type != MouseRightDoubleClick) return false;
  if (!(flags & EventFlagCommand)) return false;
  if (!(flags & EventFlagShift) || !isAltKeyDown()) return false;
  // The cast folds both bounds of x into one test: -1 becomes a huge unsigned value and fails like
  // 20 does.
  if (point.y < 0 || point.y > 19 || unsigned(point.x) > 19u) return false;
  // A frame without owner has no prompt to open: the windows get the click.
  if (!ownerWindow) return false;
  ownerWindow->openConsolePrompt();
  return true;
}

Controller::FloatParam* DSPFrame::getFloatController(const String& keyPath) {
  return paramAt<Controller::FloatParam>(*this, keyPath);
}

Controller::BoolParam* DSPFrame::getBoolController(const String& keyPath) {
  return paramAt<Controller::BoolParam>(*this, keyPath);
}

Controller::EnumParam* DSPFrame::getEnumController(const String& keyPath) {
  return paramAt<Controller::EnumParam>(*this, keyPath);
}

Controller::FloatParam* DSPFrame::GetElementFloatController(const String& element, const String& param) {
  Controller::ControllerSet* set = controllersOf(dspSet, element);
  return set ? set->getFloatController(param) : nullptr;
}

Controller::BoolParam* DSPFrame::GetElementBoolController(const String& element, const String& param) {
  Controller::ControllerSet* set = controllersOf(dspSet, element);
  return set ? set->getBoolController(param) : nullptr;
}

Controller::EnumParam* DSPFrame::GetElementEnumController(const String& element, const String& param) {
  Controller::ControllerSet* set = controllersOf(dspSet, element);
  return set ? set->getEnumController(param) : nullptr;
}

}  // namespace UI
