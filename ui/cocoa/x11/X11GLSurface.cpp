#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "ui/cocoa/GLSurface.h"
#include "ui/cocoa/NativeView.h"
#include "ui/cocoa/x11/X11Platform.h"
#include "ui/core/DrawingScope.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <GL/glx.h>

namespace UI {
namespace Native {

namespace {

// GLX, loaded on first use so that programs without it still run.
struct Glx {
  using QueryExtension = Bool (*)(Display*, int*, int*);
  using ChooseFBConfig = GLXFBConfig* (*)(Display*, int, const int*, int*);
  using GetVisualFromFBConfig = XVisualInfo* (*)(Display*, GLXFBConfig);
  using GetFBConfigAttrib = int (*)(Display*, GLXFBConfig, int, int*);
  using CreateNewContext = GLXContext (*)(Display*, GLXFBConfig, int, GLXContext, Bool);
  using DestroyContext = void (*)(Display*, GLXContext);
  using MakeCurrent = Bool (*)(Display*, GLXDrawable, GLXContext);
  using GetCurrentContext = GLXContext (*)();
  using SwapBuffers = void (*)(Display*, GLXDrawable);
  using GetProcAddress = void* (*)(const GLubyte*);
  using QueryExtensionsString = const char* (*)(Display*, int);

  void* library = nullptr;
  QueryExtension queryExtension = nullptr;
  ChooseFBConfig chooseFBConfig = nullptr;
  GetVisualFromFBConfig getVisualFromFBConfig = nullptr;
  GetFBConfigAttrib getFBConfigAttrib = nullptr;
  CreateNewContext createNewContext = nullptr;
  DestroyContext destroyContext = nullptr;
  MakeCurrent makeCurrent = nullptr;
  GetCurrentContext getCurrentContext = nullptr;
  SwapBuffers swapBuffers = nullptr;
  GetProcAddress getProcAddress = nullptr;
  QueryExtensionsString queryExtensionsString = nullptr;

  Glx() {
    for (const char* name : {"libGLX.so.0", "libGL.so.1"}) {
      library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
      if (library) break;
    }
    if (!library) return;
    queryExtension = reinterpret_cast<QueryExtension>(dlsym(library, "glXQueryExtension"));
    chooseFBConfig = reinterpret_cast<ChooseFBConfig>(dlsym(library, "glXChooseFBConfig"));
    getVisualFromFBConfig = reinterpret_cast<GetVisualFromFBConfig>(dlsym(library, "glXGetVisualFromFBConfig"));
    getFBConfigAttrib = reinterpret_cast<GetFBConfigAttrib>(dlsym(library, "glXGetFBConfigAttrib"));
    createNewContext = reinterpret_cast<CreateNewContext>(dlsym(library, "glXCreateNewContext"));
    destroyContext = reinterpret_cast<DestroyContext>(dlsym(library, "glXDestroyContext"));
    makeCurrent = reinterpret_cast<MakeCurrent>(dlsym(library, "glXMakeCurrent"));
    getCurrentContext = reinterpret_cast<GetCurrentContext>(dlsym(library, "glXGetCurrentContext"));
    swapBuffers = reinterpret_cast<SwapBuffers>(dlsym(library, "glXSwapBuffers"));
    getProcAddress = reinterpret_cast<GetProcAddress>(dlsym(library, "glXGetProcAddressARB"));
    queryExtensionsString = reinterpret_cast<QueryExtensionsString>(dlsym(library, "glXQueryExtensionsString"));
    if (!queryExtension || !chooseFBConfig || !getVisualFromFBConfig || !getFBConfigAttrib || !createNewContext ||
        !destroyContext || !makeCurrent || !getCurrentContext || !swapBuffers || !getProcAddress)
      queryExtension = nullptr;
  }
  bool available() const { return queryExtension != nullptr; }
};

Glx& glx() {
  static Glx instance;
  return instance;
}

class X11GLSurface : public GLSurface {
 public:
  X11GLSurface(X11PlatformSupport* pPlatform, unsigned long parent) : m_pPlatform(pPlatform), m_parent(parent) {}
  ~X11GLSurface() override {
    if (m_window) m_pPlatform->glSurfaceDestroyed(m_window);
    Display* d = m_pPlatform->getDisplay();
    Glx& g = glx();
    if (m_context) {
      if (g.getCurrentContext() == m_context) g.makeCurrent(d, 0, nullptr);
      g.destroyContext(d, m_context);
    }
    // A child window goes with its parent: only one that is still there is
    // destroyed here.
    if (m_window && m_pPlatform->findPeer(m_parent)) XDestroyWindow(d, m_window);
    if (m_colormap) XFreeColormap(d, m_colormap);
    XFlush(d);
  }

  bool create(const Rect& r, bool bMultisample) {
    Display* d = m_pPlatform->getDisplay();
    Glx& g = glx();
    int eventBase = 0, errorBase = 0;
    if (!g.available() || !g.queryExtension(d, &errorBase, &eventBase)) return false;
    GLXFBConfig config = nullptr;
    // Without a multisampled visual the surface renders without it.
    const std::vector<bool> tries = bMultisample ? std::vector<bool>{true, false} : std::vector<bool>{false};
    for (const bool multisample : tries) {
      if (config) break;
      for (int depth : {32, 24, 16}) {
        std::vector<int> a{GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                           GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_DOUBLEBUFFER, True,
                           GLX_DEPTH_SIZE, depth};
        if (multisample) a.insert(a.end(), {GLX_SAMPLE_BUFFERS, 1, GLX_SAMPLES, 4});
        a.push_back(None);
        int count = 0;
        GLXFBConfig* configs = g.chooseFBConfig(d, m_pPlatform->getScreen(), a.data(), &count);
        if (configs && count > 0) {
          config = configs[0];
          m_bMultisampled = multisample;
        }
        if (configs) XFree(configs);
        if (config) break;
      }
    }
    if (!config) return false;
    XVisualInfo* visual = g.getVisualFromFBConfig(d, config);
    if (!visual) return false;
    const int errorsBefore = m_pPlatform->getErrorCount();
    m_colormap = XCreateColormap(d, m_parent, visual->visual, AllocNone);
    XSetWindowAttributes attributes;
    std::memset(&attributes, 0, sizeof(attributes));
    attributes.colormap = m_colormap;
    attributes.border_pixel = 0;
    // No input of its own: presses and motion go on to the frame's window.
    attributes.event_mask = ExposureMask;
    m_rect = r;
    const Rect device = deviceRect(r);
    m_device = device;
    m_window = XCreateWindow(d, m_parent, device.left, device.top, static_cast<unsigned>(std::max(1, device.width())),
                             static_cast<unsigned>(std::max(1, device.height())), 0, visual->depth, InputOutput,
                             visual->visual, CWColormap | CWBorderPixel | CWEventMask, &attributes);
    XFree(visual);
    m_pPlatform->glSurfaceCreated(m_window, this);
    XMapWindow(d, m_window);
    m_context = g.createNewContext(d, config, GLX_RGBA_TYPE, nullptr, True);
    XSync(d, False);
    return m_context != nullptr && m_pPlatform->getErrorCount() == errorsBefore;
  }

  void setRect(const Rect& r) override {
    const Rect device = deviceRect(r);
    m_rect = r;
    if (device == m_device) return;
    m_device = device;
    XMoveResizeWindow(m_pPlatform->getDisplay(), m_window, device.left, device.top,
                      static_cast<unsigned>(std::max(1, device.width())),
                      static_cast<unsigned>(std::max(1, device.height())));
    XFlush(m_pPlatform->getDisplay());
  }
  Rect getRect() const override { return m_rect; }
  bool makeCurrent() override {
    return glx().makeCurrent(m_pPlatform->getDisplay(), m_window, m_context) == True;
  }
  bool isCurrent() const override { return m_context && glx().getCurrentContext() == m_context; }
  void swapBuffers() override {
    glx().swapBuffers(m_pPlatform->getDisplay(), m_window);
    XFlush(m_pPlatform->getDisplay());
  }
  void setSwapInterval(int interval) override {
    Glx& g = glx();
    Display* d = m_pPlatform->getDisplay();
    const char* extensions = g.queryExtensionsString ? g.queryExtensionsString(d, m_pPlatform->getScreen()) : nullptr;
    if (!extensions || !std::strstr(extensions, "GLX_EXT_swap_control")) return;
    using SwapIntervalExt = void (*)(Display*, GLXDrawable, int);
    auto fn = reinterpret_cast<SwapIntervalExt>(g.getProcAddress(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")));
    if (fn) fn(d, m_window, interval);
  }
  bool isMultisampled() const override { return m_bMultisampled; }
  unsigned long getHandle() const override { return m_window; }
  unsigned long getParent() const { return m_parent; }

 private:
  // In the parent window's pixels: below the strip of a menu bar.
  Rect deviceRect(const Rect& r) const {
    const double s = m_pPlatform->getScale();
    X11WindowPeer* parent = m_pPlatform->findPeer(m_parent);
    const int inset = parent ? parent->getTopInsetPixels() : 0;
    const int left = static_cast<int>(std::lround(r.left * s)), top = static_cast<int>(std::lround(r.top * s)) + inset;
    return Rect(left, left + static_cast<int>(std::lround(r.width() * s)) - 1, top,
                top + static_cast<int>(std::lround(r.height() * s)) - 1);
  }

  X11PlatformSupport* m_pPlatform;
  unsigned long m_parent;
  unsigned long m_window = 0;
  unsigned long m_colormap = 0;
  GLXContext m_context = nullptr;
  Rect m_rect;
  Rect m_device;
  bool m_bMultisampled = false;
};

}  // namespace

std::unique_ptr<GLSurface> X11PlatformSupport::createGLSurface(NativeView* pView, const Rect& r, bool bMultisample) {
  const unsigned long parent = pView ? pView->getNativeHandle() : 0;
  if (!parent) return nullptr;
  auto surface = std::make_unique<X11GLSurface>(this, parent);
  if (!surface->create(r, bMultisample)) return nullptr;
  return surface;
}

void X11PlatformSupport::placeGLSurfaces(unsigned long parent) {
  // Every registered surface is made by createGLSurface above.
  for (const auto& entry : m_glSurfaces) {
    auto* surface = static_cast<X11GLSurface*>(entry.second);
    if (surface->getParent() == parent) surface->setRect(surface->getRect());
  }
}

void X11PlatformSupport::flushDisplay() {
  const DrawingScope drawing;
  PlatformSupportFactoryImpl::flushDisplay();
  // A draw may make or end surfaces: each is looked up again.
  std::vector<unsigned long> windows;
  for (const auto& entry : m_glSurfaces)
    if (entry.second->needsDisplay()) windows.push_back(entry.first);
  for (unsigned long w : windows) {
    auto it = m_glSurfaces.find(w);
    if (it != m_glSurfaces.end()) it->second->displayIfNeeded();
  }
}

void X11PlatformSupport::clearCurrentGLContext() {
  Glx& g = glx();
  if (g.library && g.available() && g.getCurrentContext()) g.makeCurrent(m_pDisplay, 0, nullptr);
}

void* X11PlatformSupport::getCurrentGLFunction(const char* name) {
  Glx& g = glx();
  if (!name || !g.available() || !g.getCurrentContext()) return nullptr;
  return g.getProcAddress(reinterpret_cast<const GLubyte*>(name));
}

}  // namespace Native
}  // namespace UI
