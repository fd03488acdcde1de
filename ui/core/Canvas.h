#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <boost/any.hpp>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"
#include "controller/KeyValueCoding.h"
#include "ui/graphics/FontContext.h"

namespace Util {
class ConfigFile;
class PropertySerializer;
class StyleSheet;
}  // namespace Util

namespace Command {
class CommandInvocation;
class CommandManager;
}  // namespace Command

namespace Language {
class Translator;
}

namespace UI {

class Frame;
class Window;
class Font;
struct FontDescription;
class Palette;
class WindowFactory;
class CreationHooks;
class StringWidthCache;
class FreeTypeFontFaceCache;
class TextBitmapCache;
class CanvasUICodeToken;
class DesignAidBase;

namespace Native {
class HostWindow;
class NativeView;
}  // namespace Native

// The root of one user interface: the resources that all frames and widgets
// of it share, and the tick that drives its frames. Main thread only.
class Canvas : private noncopyable, public Controller::KeyValueCoding, public FontContext {
 public:
  struct Options {
    Options() : bUseStringWidthCache(false) {}
    explicit Options(const String& folder) : bUseStringWidthCache(true), stringWidthCacheFolder(folder) {}
    bool bUseStringWidthCache;
    checked_value<String> stringWidthCacheFolder;
  };

  // Blocks user input to every frame of the canvas but one while it lives.
  class InputBlocker {
   public:
    InputBlocker(Canvas* pCanvas, Frame* pExcept);
    InputBlocker(InputBlocker&& other) noexcept;
    InputBlocker& operator=(InputBlocker&& other) noexcept;
    InputBlocker(const InputBlocker&) = delete;
    InputBlocker& operator=(const InputBlocker&) = delete;
    ~InputBlocker();

   private:
    void releaseFrames();
    Canvas* m_pCanvas;
    std::vector<Frame*> m_frames;
  };

  Canvas(const String& name, int nVersion, int nIdentity, const String& resourceFolder, const String& layoutFolder,
         const Options& options);
  Canvas(const String& name, int nVersion, int nIdentity, const String& resourceFolder, const String& layoutFolder)
      : Canvas(name, nVersion, nIdentity, resourceFolder, layoutFolder, Options()) {}
  ~Canvas();

  // ---- Key-value objects ----------------------------------------------------
  boost::any getValueForKey(const String& key) override;
  std::set<String> getAllKeys() override;
  boost::any valueForKey(const String& key) { return getValueForKey(key); }
  std::set<String> allKeys() { return getAllKeys(); }
  // A name that is taken keeps its first value.
  void registerKeyValueObject(const String& name, const boost::any& value);
  void unregisterKeyValueObject(const String& name);

  // ---- Identity ---------------------------------------------------------------
  const String& getName() const { return m_strName; }
  int getVersionNumber() const { return m_nVersion; }
  int getIdentityNumber() const { return m_nIdentity; }
  const String& getResourceFolder() const { return m_strResourceFolder; }
  const String& getLayoutFolder() const { return m_strLayoutFolder; }
  bool isDesignModeAllowed() const { return m_bDesignModeAllowed; }
  void setDesignModeAllowed(bool b) { m_bDesignModeAllowed = b; }
  const String& getResourceOverrideKey() const { return m_strResourceOverrideKey; }

  // ---- Fonts and text -------------------------------------------------------
  // Unset index: 0. An index without a font gives null in strict mode, else font 0.
  Font* getFont(checked_value<unsigned int> index = checked_value<unsigned int>(), bool bStrict = false) override;
  void createFont(unsigned int index, const FontDescription& description);
  void setFont(unsigned int index, const std::shared_ptr<Font>& font);
  void setFont(unsigned int index, const FontDescription& description) override { createFont(index, description); }
  bool hasFonts() const { return !m_fonts.empty(); }
  // Changes whenever a font or a fallback font is made or replaced.
  uint64_t getFontGeneration() const { return m_uFontGeneration; }
  // Fonts 0, 1 and 2 become Arial 11 when the canvas has no fonts yet.
  void makeDefaultFrameFonts();
  // Installs the standard font table of a font family (1 the application's,
  // any other the frame's) in those of the indices 0 to 5 that hold no font.
  void setDefaultFonts(unsigned int family);
  Font* getFallbackFont(checked_value<unsigned int> number) override;
  FreeTypeFontFaceCache* getFontFaceCache();
  FreeTypeFontFaceCache* getFaceCache() override { return getFontFaceCache(); }

  void setTextFilter(std::function<String(const String&)> filter) { m_textFilter = std::move(filter); }
  bool hasTextFilter() const { return static_cast<bool>(m_textFilter); }
  String filterText(const String& text) const { return m_textFilter ? m_textFilter(text) : text; }
  bool hasTranslator() const override { return hasTextFilter(); }
  String translate(const String& text) const override { return filterText(text); }

  TextBitmapCache* getTextCache();
  TextBitmapCache* getTextBitmapCache() override { return getTextCache(); }
  void setTextCacheRoot(Window* pWindow, bool bOn);
  void setTextBitmapCaching(Window* pWindow, bool bOn) { setTextCacheRoot(pWindow, bOn); }
  checked_value<Window*> findTextCacheRoot(const Window* pWindow) const;
  bool findTextCacheOwner(const Window* pWindow, Window*& pOwner) const override;
  const std::vector<Window*>& getTextCacheRoots() const { return m_textCacheRoots; }

  void pushPaintingWindow(Window* pWindow) { m_paintingStack.push_back(pWindow); }
  void popPaintingWindow(Window* pWindow);
  void pushDrawingWindow(Window* pWindow) { pushPaintingWindow(pWindow); }
  void popDrawingWindow(Window* pWindow) { popPaintingWindow(pWindow); }
  // The innermost window being painted; null when none.
  Window* getPaintingWindow() const override { return m_paintingStack.empty() ? nullptr : m_paintingStack.back(); }
  const std::vector<Window*>& getPaintingStack() const { return m_paintingStack; }

  bool useStringWidthCache() const { return m_bUseStringWidthCache; }
  const std::shared_ptr<StringWidthCache>& getStringWidthCache() const override { return m_stringWidthCache; }

  // ---- Palette --------------------------------------------------------------
  // Takes ownership; the old palette is deleted.
  void setPalette(Palette* pPalette);
  Palette* getPalette() const { return m_pPalette; }
  void setPaletteColor(const String& name, unsigned int color);
  bool hasPaletteColor(const String& name) const;
  checked_value<unsigned int> getPaletteColor(const String& name) const;
  void setPaletteAlpha(const String& name, unsigned char alpha);
  bool hasPaletteAlpha(const String& name) const;
  checked_value<unsigned char> getPaletteAlpha(const String& name) const;
  void setPaletteBool(const String& name, checked_value<bool> value);
  bool hasPaletteBool(const String& name) const;
  checked_value<bool> getPaletteBool(const String& name) const;
  void setPaletteInt(const String& name, checked_value<int> value);
  bool hasPaletteInt(const String& name) const;
  checked_value<int> getPaletteInt(const String& name) const;
  void getPaletteColorNames(std::vector<String>& names) const;
  void getPaletteAlphaNames(std::vector<String>& names) const;
  void getPaletteBoolNames(std::vector<String>& names) const;
  void getPaletteIntNames(std::vector<String>& names) const;

  // ---- Shared registries ------------------------------------------------------
  Util::PropertySerializer& getPropertySerializer() { return *m_pPropertySerializer; }
  WindowFactory* getWindowFactory() const { return m_pWindowFactory.get(); }
  CreationHooks* getCreationHooks() const { return m_pCreationHooks.get(); }
  Command::CommandManager* getCommandManager() const { return m_pCommandManager.get(); }
  const std::shared_ptr<Util::StyleSheet>& getStyleSheet() const { return m_styleSheet; }
  // Reads "UI/StyleSheet.json" from the resources into a new style sheet; a
  // missing or empty resource leaves it empty.
  bool loadStyleSheet();
  const std::shared_ptr<Util::ConfigFile>& getPreferences() const { return m_preferences; }

  // ---- Commands ---------------------------------------------------------------
  bool executeCommand(const Command::CommandInvocation& invocation);
  bool executeCommand(const String& commandId, void* data);

  // ---- Translator and token -----------------------------------------------------
  Language::Translator* getTranslator();
  void setTranslator(const std::shared_ptr<Language::Translator>& translator) { m_translator = translator; }
  const std::shared_ptr<CanvasUICodeToken>& getUICodeToken() const { return m_uiCodeToken; }
  void setUICodeToken(const std::shared_ptr<CanvasUICodeToken>& token) { m_uiCodeToken = token; }
  // The token that canvases take when they are made: the application
  // object's while it exists (it sets and clears it), else none.
  static void setProcessUICodeToken(const std::shared_ptr<CanvasUICodeToken>& token);

  // ---- Frames -------------------------------------------------------------------
  const std::vector<Frame*>& getFrames() const { return m_frames; }
  void addFrame(Frame* pFrame);
  void removeFrame(Frame* pFrame);
  bool hasFrame(const Frame* pFrame) const;
  Frame* getDefaultFrame() const { return m_pDefaultFrame; }
  void setDefaultFrame(Frame* pFrame) { m_pDefaultFrame = pFrame; }
  Frame* getKeyFallbackFrame() const { return m_pKeyFallbackFrame; }
  void setKeyFallbackFrame(Frame* pFrame) { m_pKeyFallbackFrame = pFrame; }
  bool isKeyWindowTracking() const { return m_bKeyWindowTracking; }
  void setKeyWindowTracking(bool b) { m_bKeyWindowTracking = b; }
  // The view that panels attach to: the main window's view when it belongs to
  // one of the frames, else the default frame's view.
  Native::NativeView* getParentNativeView() const;
  // ---- Design tools ---------------------------------------------------------------
  // Makes the design aid on the frame of its host window; registered by the
  // design tools' library when it is loaded.
  using DesignAidFactory = std::function<std::shared_ptr<DesignAidBase>(Frame* pAidFrame)>;
  // Makes the palette editor (the root window of its frame) over the canvas's
  // preferences.
  using PaletteEditorFactory =
      std::function<Window*(Frame* pEditorFrame, const std::shared_ptr<Util::ConfigFile>& preferences)>;
  static void setDesignAidFactory(DesignAidFactory factory);
  static void setPaletteEditorFactory(PaletteEditorFactory factory);
  static bool hasDesignAidFactory();
  static bool hasPaletteEditorFactory();
  // The canvas's design aid, made on first request; null without a factory.
  DesignAidBase* openDesignAid();
  // Opens (or shows again) the palette editor; nothing without a factory.
  void openPaletteEditor(Window* pRequestingWindow);
  // Every frame whose design mode is not suppressed re-reads its design
  // preferences.
  void reloadDesignPreferences();
  DesignAidBase* getDesignAid() const { return m_designAid.get(); }
  const std::shared_ptr<DesignAidBase>& getSharedDesignAid() const { return m_designAid; }
  Native::HostWindow* getDesignAidHostWindow() const { return m_designAidHost.get(); }
  Native::HostWindow* getPaletteEditorHostWindow() const { return m_paletteEditorHost.get(); }

  // ---- Tick ---------------------------------------------------------------------
  void tick();

  // ---- Tool tips ------------------------------------------------------------------
  Frame* getToolTipFrame();
  Native::HostWindow* getToolTipHostWindow() const { return m_pToolTipHost; }
  void setToolTipWindow(Window* pWindow);
  Window* getToolTipWindow() const { return m_pToolTipWindow; }
  Window* getToolTipOwner() const { return m_pToolTipOwner; }
  Window* getToolTipSuppressedWindow() const { return m_pToolTipSuppressed; }
  void getToolTipTiming(int& nShowDelay, int& nQuickReshow) const;
  void setToolTipTiming(int nShowDelay, int nQuickReshow);
  void hideToolTip();
  void onMouseEvent(Frame* pFrame, unsigned uType, const Point& framePoint);
  void windowRemoved(Window* pWindow);
  void updateToolTip();
  void showToolTip(Window* pWindow);
  bool findToolTipWindow(Frame* pFrame, Window* pWindow, const Point& point, Window*& pFound);
  bool isCoveredByDialog(Window* pWindow, const Point& point);

 private:
  void makeFallbackFont(unsigned int number);
  void makeStringWidthCache(const Options& options);
  void applyResourceOverride();

  String m_strName;
  int m_nVersion;
  int m_nIdentity;
  String m_strResourceFolder;
  String m_strLayoutFolder;
  bool m_bDesignModeAllowed = true;
  std::shared_ptr<Util::PropertySerializer> m_pPropertySerializer;
  std::shared_ptr<WindowFactory> m_pWindowFactory;
  std::shared_ptr<CreationHooks> m_pCreationHooks;
  std::shared_ptr<Command::CommandManager> m_pCommandManager;
  std::map<String, boost::any> m_keyValueObjects;
  std::vector<Frame*> m_frames;
  Frame* m_pDefaultFrame = nullptr;
  Frame* m_pKeyFallbackFrame = nullptr;
  std::vector<Window*> m_paintingStack;
  std::shared_ptr<FreeTypeFontFaceCache> m_fontFaceCache;
  std::map<unsigned int, std::shared_ptr<Font>> m_fonts;
  std::map<unsigned int, std::shared_ptr<Font>> m_fallbackFonts;
  bool m_bFallbackMade[3] = {false, false, false};
  uint64_t m_uFontGeneration = 0;
  std::shared_ptr<TextBitmapCache> m_textCache;
  std::vector<Window*> m_textCacheRoots;
  bool m_bKeyWindowTracking = true;
  bool m_bUseStringWidthCache;
  String m_strResourceOverrideKey;

  // Tool-tip state.
  Window* m_pToolTipWindow = nullptr;
  Native::HostWindow* m_pToolTipHost = nullptr;
  Window* m_pToolTipOwner = nullptr;
  Window* m_pToolTipSuppressed = nullptr;
  int m_nToolTipShowDelay = 750;
  int m_nToolTipQuickReshow = 1000;
  uint32_t m_uToolTipArmTime = 0;
  bool m_bToolTipArmed = false;
  uint32_t m_uToolTipHideTime = 0;
  bool m_bToolTipRecentlyHidden = false;
  uint32_t m_uToolTipCheckTime = 0;
  bool m_bToolTipOwnerChecked = false;
  Point m_toolTipLastMouse;
  bool m_bToolTipMouseSeen = false;
  bool m_bToolTipHideRequested = false;

  Palette* m_pPalette = nullptr;
  std::shared_ptr<Language::Translator> m_translator;
  std::shared_ptr<CanvasUICodeToken> m_uiCodeToken;
  std::shared_ptr<StringWidthCache> m_stringWidthCache;
  std::function<String(const String&)> m_textFilter;
  std::shared_ptr<Util::ConfigFile> m_preferences;
  std::shared_ptr<Native::HostWindow> m_designAidHost;
  std::shared_ptr<DesignAidBase> m_designAid;
  std::shared_ptr<Native::HostWindow> m_paletteEditorHost;
  std::shared_ptr<Util::StyleSheet> m_styleSheet;
};

}  // namespace UI
