#pragma once

#include <memory>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "ui/core/Window.h"
#include "ui/design/mode/DesignAidBase.h"

namespace Controller {
class BoolParamConfigFile;
}

namespace UI {

class CheckBox;
class Design;
class Frame;
class PixelZoom;
class PropertyEditor;
class SimpleEdit;
class SimplePushButton;
class Text;
class Window;
class WindowMaker;
class WindowTree;

namespace Native {
class HostWindow;
class PopupMenu;
}

// The companion panel of run-time design mode: one per canvas, the root
// window of the frame of its own utility panel. It shows the selection of
// the live design frame (name, address, position and size, editable), the
// pixel zoom, the design options, the resource override folder and the
// status line, and it owns the property editor, window maker and window
// tree panels. The signals it carries live in the base.
class DesignAid : public Window, public DesignAidBase {
 public:
  // pFrame: the frame of the canvas's "Design Aid Host Window".
  explicit DesignAid(Frame* pFrame);
  ~DesignAid() override;

  // ---- Called by design mode and the frames ---------------------------------
  void setLiveFrame(Frame* pFrame) override;
  void setSelection(const std::vector<Window*>& selection) override;
  void refresh() override;
  void setStatusText(const String& text) override;
  void showAidWindow() override;
  void hideAidWindow() override;
  void hideAllWindows() override;
  bool isAidWindowShown() const override;
  bool isSnapToGuidesOn() const override;
  void toggleSnapToGuides() override;
  bool isForceDesignOn() const override;
  void toggleForceDesign() override;
  // Option+F while the panel shows toggles the pixel zoom's freeze.
  bool handleKey(unsigned uType, unsigned uKey, signed char cCharacter, unsigned uFlags) override;

  // ---- Tool windows and menu --------------------------------------------------
  void togglePropertyEditor() override;
  void showPropertyEditor() override;
  void restorePropertyEditor() override;
  void showWindowMaker() override;
  void showWindowTree() override;
  void showMoreOptionsMenu() override;
  void selectNextInWindowTree(bool bForward) override;
  void showChildrenInWindowTree(bool bShow) override;
  // The more-options menu with its enabled states and check marks as of
  // now; null without a live design frame.
  std::unique_ptr<Native::PopupMenu> buildMoreOptionsMenu();
  // index 0 to 3: edit properties, save layout, toggle visibility, more options.
  void onButtonClicked(unsigned index);

  // ---- Pixel zoom ---------------------------------------------------------------------
  Frame* getPixelZoomTargetFrame() const override;
  Frame* getPixelZoomPendingFrame() const override;
  void setPixelZoomTargetFrame(Frame* pFrame) override;
  void clearPixelZoomPendingFrame() override;
  void togglePixelZoomFreeze() override;

  // ---- Geometry and resource folder ----------------------------------------------
  void applyGeometryEdits();
  void browseResourceFolder();
  void clearResourceFolder();
  void updateSaveLayoutButton();
  void updateTabOrder();

  void layoutChildren() override;

  // ---- Accessors --------------------------------------------------------------------
  PixelZoom* getPixelZoom() const { return m_pPixelZoom; }
  WindowTree* getWindowTree() const { return m_windowTree.get(); }
  PropertyEditor* getPropertyEditor() const { return m_propertyEditor.get(); }
  WindowMaker* getWindowMaker() const { return m_windowMaker.get(); }
  Native::HostWindow* getPropertyEditorHost() const { return m_propertyEditorHost.get(); }
  Native::HostWindow* getWindowMakerHost() const { return m_windowMakerHost.get(); }
  Native::HostWindow* getWindowTreeHost() const { return m_windowTreeHost.get(); }
  // The host window of the aid's own panel; null while never opened.
  Native::HostWindow* getAidHost() const;
  bool isOpened() const { return m_bOpened; }
  bool isPropertyEditorVisiblePref() const;

  Text* getWindowNameText() const { return m_pWindowNameText; }
  SimpleEdit* getPointerField() const { return m_pPointerField; }
  const std::vector<SimpleEdit*>& getGeometryFields() const { return m_geometryFields; }
  CheckBox* getSnapCheckBox() const { return m_pSnapCheckBox; }
  CheckBox* getForceDesignCheckBox() const { return m_pForceDesignCheckBox; }
  CheckBox* getHideCheckBox() const { return m_pHideCheckBox; }
  const std::vector<SimplePushButton*>& getButtons() const { return m_buttons; }
  Text* getStatusText() const { return m_pStatusText; }
  SimpleEdit* getResourcePathField() const { return m_pResourcePathField; }
  SimplePushButton* getBrowseButton() const { return m_pBrowseButton; }
  SimplePushButton* getClearButton() const { return m_pClearButton; }

 private:
  void onPointerFieldEdited();
  void onWindowRemoved(Window* pWindow);
  void onHideToggled();
  void onResourceFolderEdited();
  void onPropertyEditorClosed();
  void storeResourceFolder(const String& text);
  void placePointerControls();
  void setCheckedQuietly(CheckBox* box, bool checked);
  void setPropertyEditorVisiblePref(bool visible);
  // Design mode of the live design frame; null without one.
  Design* liveDesign() const;
  bool isLiveDesignActive() const;
  // A host window for a tool panel of the canvas, its native close vetoed.
  std::unique_ptr<Native::HostWindow> makeToolHost(const String& name);

  PixelZoom* m_pPixelZoom = nullptr;
  Text* m_pWindowNameText = nullptr;
  Text* m_pPointerLabel = nullptr;
  SimpleEdit* m_pPointerField = nullptr;
  std::vector<SimpleEdit*> m_geometryFields;
  CheckBox* m_pSnapCheckBox = nullptr;
  CheckBox* m_pForceDesignCheckBox = nullptr;
  CheckBox* m_pHideCheckBox = nullptr;
  std::vector<SimplePushButton*> m_buttons;
  Text* m_pStatusText = nullptr;
  Text* m_pResourcePathLabel = nullptr;
  SimpleEdit* m_pResourcePathField = nullptr;
  SimplePushButton* m_pBrowseButton = nullptr;
  SimplePushButton* m_pClearButton = nullptr;
  std::unique_ptr<Native::HostWindow> m_propertyEditorHost;
  std::unique_ptr<PropertyEditor> m_propertyEditor;
  std::unique_ptr<Native::HostWindow> m_windowMakerHost;
  std::unique_ptr<WindowMaker> m_windowMaker;
  std::unique_ptr<Native::HostWindow> m_windowTreeHost;
  std::unique_ptr<WindowTree> m_windowTree;
  std::shared_ptr<Controller::BoolParamConfigFile> m_snapToGuides;
  std::shared_ptr<Controller::BoolParamConfigFile> m_propertyEditorVisible;
  bool m_bOpened = false;
  std::vector<ScopedConnection> m_connections;
};

}  // namespace UI
