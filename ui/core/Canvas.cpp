/*
 * Owns or holds the services that a group of frames shares, such as the palette, style sheet,
 * preferences, commands, text caches and design windows. The constructor sets them up in order of
 * need and registers with test automation last; the destructor unregisters first and then releases
 * them in an explicit order. tick drives the frames, then the tool tip, then automation requests.
 * Palette calls forward to one owned Palette and tolerate its absence. The design windows are
 * built on demand by process-wide factories, and InputBlocker keeps frames blocked for as long as
 * it lives.
 */
#include "ui/core/Canvas.h"

#include "devtools/automation/TestAutomation.h"

#include <algorithm>

#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/PropertySerializer.h"
#include "TsBase/Util/PropertyTypes.h"
#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/StyleSheet.h"
#include "app-frame/CommandManager.h"
#include "app-frame/Translator.h"
#include "ui/core/CanvasUICodeToken.h"
#include "ui/core/CreationHooks.h"
#include "ui/core/Cursor.h"
#include "ui/core/Frame.h"
#include "ui/core/KeyCodes.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Palette.h"
#include "ui/core/StyleSheetLoader.h"
#include "ui/core/Window.h"
#include "ui/core/WindowFactory.h"
#include "ui/design/mode/DesignAidBase.h"
#include "ui/graphics/HotDraw.h"

namespace UI {

namespace {
const char* const kMakerDomain = "com.tessaly";

std::shared_ptr<CanvasUICodeToken>& processUICodeToken() {
  static std::shared_ptr<CanvasUICodeToken> token;
  return token;
}
}  // namespace

// Canvases copy the token while being constructed, so a call here affects only those created
// afterwards.
void Canvas::setProcessUICodeToken(const std::shared_ptr<CanvasUICodeToken>& token) { processUICodeToken() = token; }

Canvas::Canvas(const String& name, int nVersion, int nIdentity, const String& resourceFolder,
               const String& layoutFolder, const Options& options)
    : m_strName(name),
      m_nVersion(nVersion),
      m_nIdentity(nIdentity),
      m_strResourceFolder(resourceFolder),
      m_strLayoutFolder(layoutFolder),
      m_pPropertySerializer(std::make_shared<Util::PropertySerializer>()),
      m_pWindowFactory(std::make_shared<WindowFactory>()),
      m_pCreationHooks(std::make_shared<CreationHooks>()),
      m_pCommandManager(std::make_shared<Command::CommandManager>()),
      m_bUseStringWidthCache(options.bUseStringWidthCache) {
  // The canvas name keeps the settings apart within one preferences domain: a canvas named Main
  // uses the key ResourceOverridePath.Main.
  m_strResourceOverrideKey = String("ResourceOverridePath") + String(".") + m_strName;
  m_pPalette = new Palette();
  bool bForceSystemFontRenderer = false;
  {
    // m_preferences does not exist yet at this point, so the setting is read through a short-lived
    // object of its own.
    Util::ConfigFile temporary(kMakerDomain);
    bForceSystemFontRenderer = temporary.GetBool("ForceSystemFontRenderer", false);
  }
  if (m_bUseStringWidthCache && !bForceSystemFontRenderer) makeStringWidthCache(options);
  m_uiCodeToken = processUICodeToken();
  m_preferences = std::make_shared<Util::ConfigFile>(kMakerDomain);
  // Reads m_preferences, so it must follow its creation, and it sets the override folder before
  // the style sheet resource is loaded.
  applyResourceOverride();
  // loadStyleSheet passes this serializer on, so the built-in types have to be registered in it
  // first.
  Util::registerBuiltInPropertyTypes(*m_pPropertySerializer);
  loadStyleSheet();
  *m_pCreationHooks = getDefaultCreationHooks();
  HotDrawReadings readings;
  readings.capsLockDown = &UI::isCapsLockDown;
  readings.mouseScreenPosition = &UI::getMouseScreenPosition;
  setHotDrawReadings(readings);
  // Registered last, so that automation is not handed a partly built canvas.
  TestAutomation::registerCanvas(this);
}

Canvas::~Canvas() {
  TestAutomation::unregisterCanvas(this);
  // The design aid was created on the frame of m_designAidHost, so it has to go before that host
  // does.
  m_designAid.reset();
  m_styleSheet.reset();
  m_designAidHost.reset();
  m_paletteEditorHost.reset();
  m_preferences.reset();
  m_textFilter = nullptr;
  m_stringWidthCache.reset();
  m_uiCodeToken.reset();
  m_translator.reset();
  delete m_pPalette;
  m_pPalette = nullptr;
  // Taken out first: the tool-tip frame's windows report their removal while it goes.
  Native::HostWindow* toolTipHost = m_pToolTipHost;
  m_pToolTipHost = nullptr;
  m_pToolTipWindow = nullptr;
  delete toolTipHost;
  m_textCacheRoots.clear();
  m_textCache.reset();
  m_fallbackFonts.clear();
  m_fonts.clear();
  m_fontFaceCache.reset();
}

void Canvas::applyResourceOverride() {
  const String folder = m_preferences->GetString(m_strResourceOverrideKey, String(""));
  Util::ResourceManager::GetInstance().SetOverrideFolder(checked_value<Util::FolderPath>(Util::FolderPath(folder)));
}

bool Canvas::loadStyleSheet() {
  // The old sheet is replaced either way, so after a failed load the canvas has none.
  m_styleSheet = loadStyleSheetResource(*m_pPropertySerializer);
  return m_styleSheet != nullptr;
}

// ---- Key-value objects ------------------------------------------------------

boost::any Canvas::getValueForKey(const String& key) {
  // An empty result means an unknown key, but an object registered with an empty value looks the
  // same; getAllKeys tells the two apart.
  auto it = m_keyValueObjects.find(key);
  return it == m_keyValueObjects.end() ? boost::any() : it->second;
}

std::set<String> Canvas::getAllKeys() {
  std::set<String> keys;
  for (const auto& entry : m_keyValueObjects) keys.insert(entry.first);
  return keys;
}

void Canvas::registerKeyValueObject(const String& name, const boost::any& value) {
  // emplace keeps an existing entry, so registering a name twice leaves the first value.
  // Unregister the name first to replace it.
  m_keyValueObjects.emplace(name, value);
}

void Canvas::unregisterKeyValueObject(const String& name) { m_keyValueObjects.erase(name); }

// ---- Text cache roots and painting stack --------------------------------------

void Canvas::popPaintingWindow(Window* pWindow) {
  // Pops only when the window is on top; an unmatched call leaves the stack as it is.
  if (!m_paintingStack.empty() && m_paintingStack.back() == pWindow) m_paintingStack.pop_back();
}

checked_value<Window*> Canvas::findTextCacheRoot(const Window* pWindow) const {
  // The first matching root in list order wins, which matters when one root lies inside another.
  for (Window* root : m_textCacheRoots)
    if (root && pWindow && root->isAncestorOf(pWindow, true)) return root;
  return checked_value<Window*>();
}

bool Canvas::findTextCacheOwner(const Window* pWindow, Window*& pOwner) const {
  checked_value<Window*> root = findTextCacheRoot(pWindow);
  // pOwner is left untouched when there is no root.
  if (!root.valid()) return false;
  pOwner = root.get();
  return true;
}

// ---- Palette -------------------------------------------------------------------

void Canvas::setPalette(Palette* pPalette) {
  // Without this check, setting the current palette again would delete it and keep a dangling
  // pointer. The canvas takes ownership of the new palette; null is allowed, as the accessors
  // below test for it.
  if (pPalette == m_pPalette) return;
  delete m_pPalette;
  m_pPalette = pPalette;
}

void Canvas::setPaletteColor(const String& name, unsigned int color) {
  if (m_pPalette) m_pPalette->setColor(name, color);
}
bool Canvas::hasPaletteColor(const String& name) const { return m_pPalette && m_pPalette->hasColor(name); }
checked_value<unsigned int> Canvas::getPaletteColor(const String& name) const {
  return m_pPalette ? m_pPalette->getColor(name) : checked_value<unsigned int>();
}
void Canvas::setPaletteAlpha(const String& name, unsigned char alpha) {
  if (m_pPalette) m_pPalette->setAlpha(name, alpha);
}
bool Canvas::hasPaletteAlpha(const String& name) const { return m_pPalette && m_pPalette->hasAlpha(name); }
checked_value<unsigned char> Canvas::getPaletteAlpha(const String& name) const {
  return m_pPalette ? m_pPalette->getAlpha(name) : checked_value<unsigned char>();
}
void Canvas::setPaletteBool(const String& name, checked_value<bool> value) {
  if (m_pPalette) m_pPalette->setBool(name, value);
}
bool Canvas::hasPaletteBool(const String& name) const { return m_pPalette && m_pPalette->hasBool(name); }
checked_value<bool> Canvas::getPaletteBool(const String& name) const {
  return m_pPalette ? m_pPalette->getBool(name) : checked_value<bool>();
}
void Canvas::setPaletteInt(const String& name, checked_value<int> value) {
  if (m_pPalette) m_pPalette->setInt(name, value);
}
bool Canvas::hasPaletteInt(const String& name) const { return m_pPalette && m_pPalette->hasInt(name); }
checked_value<int> Canvas::getPaletteInt(const String& name) const {
  return m_pPalette ? m_pPalette->getInt(name) : checked_value<int>();
}
void Canvas::getPaletteColorNames(std::vector<String>& names) const {
  if (m_pPalette) m_pPalette->getColorNames(names);
}
void Canvas::getPaletteAlphaNames(std::vector<String>& names) const {
  if (m_pPalette) m_pPalette->getAlphaNames(names);
}
void Canvas::getPaletteBoolNames(std::vector<String>& names) const {
  if (m_pPalette) m_pPalette->getBoolNames(names);
}
void Canvas::getPaletteIntNames(std::vector<String>& names) const {
  if (m_pPalette) m_pPalette->getIntNames(names);
}

// ---- Commands and translator ------------------------------------------------------

bool Canvas::executeCommand(const Command::CommandInvocation& invocation) {
  return m_pCommandManager->dispatchInvocation(invocation);
}

bool Canvas::executeCommand(const String& commandId, void* data) {
  // The invocation lives on this stack frame, so a handler must not keep a pointer to it after the
  // dispatch returns.
  Command::CommandInvocation invocation(commandId, data);
  return executeCommand(invocation);
}

Language::Translator* Canvas::getTranslator() {
  // Created on first use and kept by the canvas, so callers do not delete the returned pointer.
  if (!m_translator) m_translator = std::make_shared<Language::Translator>();
  return m_translator.get();
}

// ---- Frames ---------------------------------------------------------------------------

void Canvas::addFrame(Frame* pFrame) {
  // Null and duplicates are turned away, so a frame added twice still gets one onIdle call per
  // tick.
  if (pFrame && !hasFrame(pFrame)) m_frames.push_back(pFrame);
}

void Canvas::removeFrame(Frame* pFrame) {
  m_frames.erase(std::remove(m_frames.begin(), m_frames.end(), pFrame), m_frames.end());
}

bool Canvas::hasFrame(const Frame* pFrame) const {
  return std::find(m_frames.begin(), m_frames.end(), pFrame) != m_frames.end();
}

Native::NativeView* Canvas::getParentNativeView() const {
  // The main window's content view is preferred, but only if one of this canvas's frames sits in
  // it. Otherwise the default frame's view is used, and without a default frame the result is
  // null.
  Native::NativeView* mainView = Native::getMainWindowContentView();
  if (mainView) {
    for (Frame* f : m_frames)
      if (f && f->getNativeView() == mainView) return mainView;
  }
  return m_pDefaultFrame ? m_pDefaultFrame->getNativeView() : nullptr;
}

namespace {

Canvas::DesignAidFactory& designAidFactory() {
  static Canvas::DesignAidFactory factory;
  return factory;
}

Canvas::PaletteEditorFactory& paletteEditorFactory() {
  static Canvas::PaletteEditorFactory factory;
  return factory;
}

}  // namespace

void Canvas::setDesignAidFactory(DesignAidFactory factory) { designAidFactory() = std::move(factory); }

void Canvas::setPaletteEditorFactory(PaletteEditorFactory factory) { paletteEditorFactory() = std::move(factory); }

bool Canvas::hasDesignAidFactory() { return static_cast<bool>(designAidFactory()); }

bool Canvas::hasPaletteEditorFactory() { return static_cast<bool>(paletteEditorFactory()); }

DesignAidBase* Canvas::openDesignAid() {
  // Repeated calls return the same object until the canvas is destroyed.
  if (m_designAid) return m_designAid.get();
  if (!designAidFactory()) return nullptr;
  // The host survives a failed attempt, so a later call reuses it instead of creating another.
  if (!m_designAidHost)
    m_designAidHost.reset(Native::createHostWindow(this, "Design Aid Host Window", nullptr, m_preferences));
  Frame* frame = m_designAidHost ? m_designAidHost->getFrame() : nullptr;
  if (!frame) return nullptr;
  m_designAid = designAidFactory()(frame);
  return m_designAid.get();
}

void Canvas::openPaletteEditor(Window*) {
  if (!paletteEditorFactory()) return;
  // A host whose native view is gone cannot be shown again, so the editor is rebuilt from scratch.
  if (!m_paletteEditorHost || !m_paletteEditorHost->getNativeView()) {
    // Destroys the old host before its successor is created; the reset below alone would create
    // the new one first.
    m_paletteEditorHost.reset();
    m_paletteEditorHost.reset(
        Native::createHostWindow(this, "PaletteEditor Host Window", nullptr, m_preferences));
    Frame* frame = m_paletteEditorHost ? m_paletteEditorHost->getFrame() : nullptr;
    if (!frame) {
      m_paletteEditorHost.reset();
      return;
    }
    Window* editor = paletteEditorFactory()(frame, m_preferences);
    m_paletteEditorHost->setMinWidth(410);
    m_paletteEditorHost->setMinHeight(250);
    // The arguments are left, right, top and bottom: 100 to 509 across and 100 to 499 down.
    const Rect content(100, 509, 100, 499);
    Native::HostWindowStyle style;
    style.utility = true;
    m_paletteEditorHost->openWithSavedGeometry(nullptr, nullptr, "Palette Editor",
                                               Native::frameRectForContentRect(content, false, style),
                                               false, false, style, false, true);
    if (editor) frame->setRootWindow(editor);
    frame->setDrawEnabled(true);
    // Makes reloadDesignPreferences pass over the editor's own frame.
    frame->setDesignSuppressed(true);
  }
  // An editor that is already open skips the setup above and is only shown again.
  m_paletteEditorHost->show(true);
}

void Canvas::reloadDesignPreferences() {
  for (Frame* f : m_frames)
    if (f && f->getDesign() && !f->isDesignSuppressed()) f->getDesign()->reloadPreferences();
}
// ---- Tick -----------------------------------------------------------------------------------

void Canvas::tick() {
  // Uses an index and rereads the size on each pass, because a frame added or removed during
  // onIdle would invalidate iterators into m_frames.
  for (size_t i = 0; i < m_frames.size(); ++i) {
    Frame* f = m_frames[i];
    if (f) f->onIdle();
  }
  updateToolTip();
  // Test-automation requests run here only, at the end of the idle pass.
  TestAutomation::poll();
}

// ---- Input blocking ---------------------------------------------------------------------------

Canvas::InputBlocker::InputBlocker(Canvas* pCanvas, Frame* pExcept) : m_pCanvas(pCanvas) {
  // A blocker without a canvas holds no frames, and releasing it does nothing.
  if (!m_pCanvas) return;
  for (Frame* f : m_pCanvas->getFrames()) {
    if (f && f != pExcept && f->getNativeView()) {
      // Remembers exactly the frames it raised, so each raise is matched by one lowering and
      // frames added to the canvas later are not affected.
      f->raiseInputBlock();
      m_frames.push_back(f);
    }
  }
}

Canvas::InputBlocker::InputBlocker(InputBlocker&& other) noexcept
    : m_pCanvas(other.m_pCanvas), m_frames(std::move(other.m_frames)) {
  // The source must end up with no frames, or its destructor would lower the same blocks a second
  // time.
  other.m_frames.clear();
}

Canvas::InputBlocker& Canvas::InputBlocker::operator=(InputBlocker&& other) noexcept {
  if (this != &other) {
    // The blocks already held are lowered before the list is overwritten; otherwise those frames
    // would stay blocked.
    releaseFrames();
    m_pCanvas = other.m_pCanvas;
    m_frames = std::move(other.m_frames);
    other.m_frames.clear();
  }
  return *this;
}

Canvas::InputBlocker::~InputBlocker() { releaseFrames(); }

void Canvas::InputBlocker::releaseFrames() {
  if (m_pCanvas) {
    // A frame may have left the canvas while blocked. hasFrame only compares pointers, so it can
    // be asked about a destroyed frame. The canvas itself must outlive a blocker that still points
    // to it.
    for (Frame* f : m_frames)
      if (m_pCanvas->hasFrame(f)) f->lowerInputBlock();
  }
  // Emptying the list makes a second release harmless.
  m_frames.clear();
}

}  // namespace UI
