#pragma once

#include <boost/function.hpp>

#include "TsBase/Util/String.h"
#include "ui/core/Orientation.h"

namespace Controller {
class EnumParam;
class FloatParam;
}  // namespace Controller

namespace UI {

class CheckBox;
class ComboBox;
class ComboBoxPopup;
class Edit;
class FocusIndicator;
class Frame;
class PushButton;
class ScrollBar;
class SliderGroupBase;
class Splitter;
class ToolTip;
class Window;

namespace Native {
class HostWindow;
}

// Replaceable creators of the standard widgets that framework code makes
// itself, so that they take the look of whichever skin filled the record.
// Each hook may be empty; creating through an empty hook gives null.
class CreationHooks {
 public:
  using FocusIndicatorCreator = boost::function<FocusIndicator*(Frame*, Window*)>;
  using ToolTipCreator = boost::function<ToolTip*(Frame*, Window*)>;
  using PushButtonCreator = boost::function<PushButton*(Frame*, Window*, String, String, String)>;
  using ScrollBarCreator = boost::function<ScrollBar*(Frame*, Window*, String, Orientation)>;
  using ComboBoxCreator = boost::function<ComboBox*(Frame*, Window*, String, String, Controller::EnumParam*)>;
  using ComboBoxPopupCreator = boost::function<ComboBoxPopup*(Native::HostWindow*, ComboBox*)>;
  using CheckBoxCreator = boost::function<CheckBox*(Frame*, Window*, String, String)>;
  using EditCreator = boost::function<Edit*(Frame*, Window*, String, String)>;
  using SplitterCreator = boost::function<Splitter*(Frame*, Window*, String, Orientation, bool)>;
  using SliderGroupCreator =
      boost::function<SliderGroupBase*(Frame*, Window*, String, String, Orientation, Controller::FloatParam*)>;

#define TS_CREATION_HOOK(H, Result, Params, Args)                                   \
  CreationHooks& set##H##Creator(const H##Creator& creator) {                       \
    m_##H = creator;                                                                \
    return *this;                                                                   \
  }                                                                                 \
  CreationHooks& copy##H##Creator(const CreationHooks& other) {                     \
    m_##H = other.m_##H;                                                            \
    return *this;                                                                   \
  }                                                                                 \
  Result* create##H Params const { return m_##H ? m_##H Args : nullptr; }         \
  const H##Creator& get##H##Creator() const { return m_##H; }

  TS_CREATION_HOOK(FocusIndicator, FocusIndicator, (Frame * frame, Window * parent), (frame, parent))
  TS_CREATION_HOOK(ToolTip, ToolTip, (Frame * frame, Window * parent), (frame, parent))
  TS_CREATION_HOOK(PushButton, PushButton,
                   (Frame * frame, Window * parent, const String& name, const String& caption, const String& label),
                   (frame, parent, name, caption, label))
  TS_CREATION_HOOK(ScrollBar, ScrollBar, (Frame * frame, Window * parent, const String& name, Orientation o),
                   (frame, parent, name, o))
  TS_CREATION_HOOK(ComboBox, ComboBox,
                   (Frame * frame, Window * parent, const String& name, const String& label,
                    Controller::EnumParam* param),
                   (frame, parent, name, label, param))
  TS_CREATION_HOOK(ComboBoxPopup, ComboBoxPopup, (Native::HostWindow * host, ComboBox* owner), (host, owner))
  TS_CREATION_HOOK(CheckBox, CheckBox, (Frame * frame, Window * parent, const String& name, const String& label),
                   (frame, parent, name, label))
  TS_CREATION_HOOK(Edit, Edit, (Frame * frame, Window * parent, const String& name, const String& text),
                   (frame, parent, name, text))
  TS_CREATION_HOOK(Splitter, Splitter,
                   (Frame * frame, Window * parent, const String& name, Orientation o, bool live),
                   (frame, parent, name, o, live))
  TS_CREATION_HOOK(SliderGroup, SliderGroupBase,
                   (Frame * frame, Window * parent, const String& name, const String& label, Orientation o,
                    Controller::FloatParam* param),
                   (frame, parent, name, label, o, param))
#undef TS_CREATION_HOOK

 private:
  FocusIndicatorCreator m_FocusIndicator;
  ToolTipCreator m_ToolTip;
  PushButtonCreator m_PushButton;
  ScrollBarCreator m_ScrollBar;
  ComboBoxCreator m_ComboBox;
  ComboBoxPopupCreator m_ComboBoxPopup;
  CheckBoxCreator m_CheckBox;
  EditCreator m_Edit;
  SplitterCreator m_Splitter;
  SliderGroupCreator m_SliderGroup;
};

// The framework's default record with the plain-skin creators, built when
// the program is loaded; canvases copy it when they are made.
const CreationHooks& getDefaultCreationHooks();
// The same record for the widget libraries that fill their creators into it
// when they are loaded.
CreationHooks& getCreationHooks();

}  // namespace UI
