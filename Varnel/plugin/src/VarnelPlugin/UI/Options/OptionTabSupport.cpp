/*
 * Resolves what an option tab is bound to in a chain: frame to plug-in, plug-in to a named DSP
 * element, element to a parameter entry. A missing link becomes null and is passed down, so
 * callers can chain the lookups without testing in between, and presentEntries drops the null
 * entries at the end. The remaining helpers give brackets a common look and put the product name
 * into texts.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Options/OptionTabSupport.h"

#include <string>

#include "PluginCore/Plugin.h"
#include "PluginCore/PluginDSPSet.h"
#include "dsp/element/ElementDispatcher.h"
#include "ui/panels/dialogs/ModuleOptionTab.h"
#include "ui/panels/plugin-frame/DSPFrame.h"
#include "ui/widgets/BracketSet.h"

namespace UI {
namespace Dialog {
namespace OptionTab {

Plugin* pluginOfFrame(Frame* frame) {
  auto* dspFrame = dynamic_cast<DSPFrame*>(frame);
  return dspFrame ? dspFrame->plugin : nullptr;
}

DSP::ElementDispatcher* elementOf(Plugin* plugin, const char* name) {
  return plugin ? plugin->GetDSPSet().GetElement(String(name)) : nullptr;
}

BracketSet* makeBracket(Frame* frame, Window* parent, const char* caption, const char* name) {
  const String windowName = name ? String(name) : String("%1 Bracket Set").Arg(String(caption));
  auto* bracket = new BracketSet(frame, parent, windowName, String(caption));
  bracket->setCaptionFont(10);
  bracket->setAlpha(128);
  // A palette without this colour yields 0, so the property is set either way.
  bracket->setProperty<unsigned int>("Color", bracket->getPaletteColor(String("TouchscreenPrimaryColor")).value_or(0u));
  return bracket;
}

String productText(const char* text) {
  // "%1" to "%3" all stand for the product name.
  std::string s(text ? text : "");
  // The search resumes one character after the start of the last replacement; it ends because the
  // product name holds no marker itself. "%1 and %2" becomes "Ormelin and Ormelin".
  for (const char* marker : {"%1", "%2", "%3"})
    for (size_t at = s.find(marker); at != std::string::npos; at = s.find(marker, at + 1))
      s.replace(at, 2, kProductName);
  return String(s.c_str());
}

void setProductToolTip(Window* window, const char* text) {
  if (window) window->setProperty<String>("ToolTip", productText(text));
}

// Both arms are BoolParam pointers, so an entry keeps its kind even when it holds null.
Base::ParamRef boolEntry(DSP::ElementDispatcher* element, const char* name) {
  return element ? element->GetBoolController(String(name)) : static_cast<Controller::BoolParam*>(nullptr);
}

Base::ParamRef enumEntry(DSP::ElementDispatcher* element, const char* name) {
  return element ? element->GetEnumController(String(name)) : static_cast<Controller::EnumParam*>(nullptr);
}

Base::ParamRef floatEntry(DSP::ElementDispatcher* element, const char* name) {
  return element ? element->GetFloatController(String(name)) : static_cast<Controller::FloatParam*>(nullptr);
}

Base::ParamList presentEntries(const Base::ParamList& entries) {
  Base::ParamList present;
  for (const Base::ParamRef& p : entries)
    if (isSet(p)) present.push_back(p);
  return present;
}

}  // namespace OptionTab
}  // namespace Dialog
}  // namespace UI
