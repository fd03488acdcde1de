#pragma once

#include "TsBase/Util/Path.h"
#include "ui/core/Window.h"

namespace DSP {
class TestableDSPHostElement;
}
namespace Util {
class ConfigFile;
}

namespace UI {

class AutoControllerView;
class PushButton;
class ScrollView;
class Text;

// The editor of a testable-DSP element: buttons that load and save test
// presets, the parameter version, and the element's controls in a scroll view.
class TestableDSPUI : public Window {
 public:
  static constexpr const char* kLastPresetFolderKey = "TDSPUILastPresetFolder";

  // preferences: not owned; keeps the last preset folder.
  TestableDSPUI(Frame* frame, Window* parent, String name, Util::ConfigFile* preferences);
  ~TestableDSPUI() override;

  // Binds the panel and rebuilds the controls; null unbinds.
  void setElement(DSP::TestableDSPHostElement* element);
  void layoutChildren() override;

  void onLoadClicked();
  void onSaveClicked();

  AutoControllerView* getView() const { return view_; }
  Text* getVersionText() const { return version_; }
  ScrollView* getScrollView() const { return scrollView_; }
  Window* getLoadButton() const { return load_; }
  Window* getSaveButton() const { return save_; }

 protected:
  // The platform's panels; empty for a cancel. Tests replace them.
  virtual Util::FilePath choosePresetToLoad(const Util::FolderPath& start);
  virtual Util::FilePath choosePresetToSave(const Util::FolderPath& start);
  virtual void showLoadError(const String& message);

 private:
  Window* makeButton(const String& name, const String& caption);
  Util::FolderPath lastFolder() const;

  Text* version_ = nullptr;
  AutoControllerView* view_ = nullptr;
  ScrollView* scrollView_ = nullptr;
  DSP::TestableDSPHostElement* element_ = nullptr;
  Util::ConfigFile* preferences_;
  Window* load_ = nullptr;
  Window* save_ = nullptr;
};

}  // namespace UI
