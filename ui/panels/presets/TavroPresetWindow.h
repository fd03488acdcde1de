#pragma once

#include "TsBase/Util/Signal.h"
#include "ui/panels/presets/PresetExplorerView.h"
#include "ui/panels/presets/PresetWindowBase.h"

namespace UI {

class StretchableBitmap;

// The product look of the preset manager window: product widgets, a
// stretched background picture with an optional label picture, the
// frame's menu, only the controls it uses, placed for the undocked panel,
// and "<Working Settings>" kept in step with the DSP set's elements. Always
// undocked, completed from "Layout_PresetWindow".
class TavroPresetWindow : public PresetWindowBase {
 public:
  // Re-emits the hub's preset-loaded signal, except for a preset applied as
  // part of a stored state going in place.
  Signal<void> hubPresetLoaded;

  // labelImage: a picture drawn at the top-left; none when empty.
  TavroPresetWindow(Frame* frame, Window* parent, Util::ConfigFile* config, Preset::PresetHubBase* hub,
                    const String& labelImage);
  ~TavroPresetWindow() override;

  void draw(DrawContext& dc) override;
  void layoutChildren() override;
  void appendFocusChain(std::vector<Window*>& chain) override;
  void init() override;
  void layoutWidgets() override;
  void resetSize() override;
  Window* createPushButton(Frame* frame, Window* parent, const String& name, const String& caption) override;
  Window* createCheckBox(Frame* frame, Window* parent, const String& name, const String& label,
                         Controller::BoolParamConfigFile* param) override;
  Window* createRadioButton(Frame* frame, Window* parent, const String& name, const String& caption) override;
  Window* createEditBox(Frame* frame, Window* parent, const String& name, const String& text) override;
  PresetExplorerViewBase* createPresetExplorer(Frame* frame, Window* parent, const String& name,
                                               Util::ConfigFile* config, const String& folder,
                                               Preset::PresetFileFactoryBase* factory) override;

  // The explorer to use, made with the options createPresetExplorer built.
  virtual PresetExplorerViewBase* createExplorerView(Frame* frame, Window* parent, const String& name,
                                                     Util::ConfigFile* config, const String& folder,
                                                     Preset::PresetFileFactoryBase* factory,
                                                     const PresetExplorerViewBase::Options& options);

  StretchableBitmap* getBackground() const { return m_pBackground; }
  Window* getContextMenu() const { return m_pMenu; }
  // Whether "<Working Settings>" follows the DSP set's element list (the
  // hub's DSP interface is the automatic set's).
  bool followsElementList() const { return m_elementsConnection.connected(); }
  // The subclass's extra connection (the global window's "Global Dirty
  // Flag" to its modified marker); empty when it made none.
  const SignalConnection& getExtraConnection() const { return m_extraConnection.get(); }

 protected:
  // Held for a subclass; ended with the window.
  ScopedConnection m_extraConnection;

 private:
  StretchableBitmap* m_pBackground = nullptr;
  Window* m_pMenu = nullptr;
  ScopedConnection m_elementsConnection;
};

}  // namespace UI
