#pragma once

// What the metering plug-in's option tabs share: the plug-in and elements
// of the tab's frame, bracket sets in the tabs' style, tooltips naming the
// product, and the tagged parameter entries that Reset walks.
#include "TsBase/Util/String.h"
#include "ui/panels/dialogs/OptionTabBase.h"

class Plugin;

namespace DSP {
class ElementDispatcher;
}

namespace UI {

class BracketSet;
class Frame;
class Window;

namespace Dialog {
namespace OptionTab {

// The product name that "%1" stands for in tooltips and labels.
constexpr const char* kProductName = "Ormelin";

// The plug-in of a plug-in frame; null for any other frame.
Plugin* pluginOfFrame(Frame* frame);
// An element of the plug-in's DSP set by name; null without a plug-in or
// such an element.
DSP::ElementDispatcher* elementOf(Plugin* plugin, const char* name);

// A bracket set in the tabs' style: caption font 10, own alpha 128,
// coloured "TouchscreenPrimaryColor"; named "<caption> Bracket Set" unless
// a name is given.
BracketSet* makeBracket(Frame* frame, Window* parent, const char* caption, const char* name = nullptr);

// The window's "ToolTip", each "%1" replaced by the product name.
void setProductToolTip(Window* window, const char* text);
String productText(const char* text);

// The parameter of the element by name and kind, as a Reset entry; an
// entry holding null when the element or the parameter is missing.
Base::ParamRef boolEntry(DSP::ElementDispatcher* element, const char* name);
Base::ParamRef enumEntry(DSP::ElementDispatcher* element, const char* name);
Base::ParamRef floatEntry(DSP::ElementDispatcher* element, const char* name);
// The entries that hold a parameter, in order: a missing parameter is left
// out rather than handed on as null.
Base::ParamList presentEntries(const Base::ParamList& entries);

}  // namespace OptionTab
}  // namespace Dialog
}  // namespace UI
