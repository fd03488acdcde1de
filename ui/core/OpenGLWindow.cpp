/*
 * Shows a window's OpenGL drawing through a view that has either a platform surface or an
 * off-screen Mesa context writing into a pixel buffer. The window makes the view when it is first
 * drawn, places it over its own rectangle, and drops it when the host window is destroyed or
 * multisampling changes. The view calls back into the window: display makes the context current
 * between the two hooks and runs renderGL, and flushBuffer then shows the result. Drawing and
 * flushing need the view's context to be current, so flushBuffer belongs inside renderGL or
 * between makeCurrent and clearCurrent.
 */
#include "ui/core/OpenGLWindow.h"

#include <dlfcn.h>

#include <GL/osmesa.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "TsBase/Util/LeakChecks.h"
#include "ui/core/Frame.h"
#include "ui/core/GLFunctions.h"
#include "ui/cocoa/GLSurface.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/PlatformSupport.h"

namespace UI {
namespace Native {

namespace {

// Mesa's off-screen implementation, loaded on first use so that programs
// without it still run (their views are simply not made).
struct Mesa {
  using CreateContextExt = OSMesaContext (*)(GLenum, GLint, GLint, GLint, OSMesaContext);
  using DestroyContext = void (*)(OSMesaContext);
  using MakeCurrent = GLboolean (*)(OSMesaContext, void*, GLenum, GLsizei, GLsizei);
  using GetCurrentContext = OSMesaContext (*)();
  using PixelStore = void (*)(GLint, GLint);
  using GetProcAddress = OSMESAproc (*)(const char*);
  using Viewport = void (*)(GLint, GLint, GLsizei, GLsizei);
  using Finish = void (*)();

  // The library is not closed again, so the pointers below stay valid for the life of the process.
  void* library = nullptr;
  CreateContextExt createContextExt = nullptr;
  DestroyContext destroyContext = nullptr;
  MakeCurrent makeCurrent = nullptr;
  GetCurrentContext getCurrentContext = nullptr;
  PixelStore pixelStore = nullptr;
  GetProcAddress getProcAddress = nullptr;
  Viewport viewport = nullptr;
  Finish finish = nullptr;

  // Tries the library names in order and keeps the first that loads. The two GL functions come
  // through getProcAddress, so they stay null when that symbol is missing.
  Mesa() {
    for (const char* name : {"libOSMesa.so.8", "libOSMesa.so.6", "libOSMesa.so"}) {
      library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
      if (library) break;
    }
    if (!library) return;
    createContextExt = reinterpret_cast<CreateContextExt>(dlsym(library, "OSMesaCreateContextExt"));
    destroyContext = reinterpret_cast<DestroyContext>(dlsym(library, "OSMesaDestroyContext"));
    makeCurrent = reinterpret_cast<MakeCurrent>(dlsym(library, "OSMesaMakeCurrent"));
    getCurrentContext = reinterpret_cast<GetCurrentContext>(dlsym(library, "OSMesaGetCurrentContext"));
    pixelStore = reinterpret_cast<PixelStore>(dlsym(library, "OSMesaPixelStore"));
    getProcAddress = reinterpret_cast<GetProcAddress>(dlsym(library, "OSMesaGetProcAddress"));
    if (getProcAddress) {
      viewport = reinterpret_cast<Viewport>(getProcAddress("glViewport"));
      finish = reinterpret_cast<Finish>(getProcAddress("glFinish"));
    }
    if (!createContextExt || !destroyContext || !makeCurrent || !getCurrentContext || !pixelStore || !viewport ||
        !finish) {
      // This one pointer stands for the whole set: available() tests only it, so a partly resolved
      // library counts as absent.
      createContextExt = nullptr;
    }
  }
  bool available() const { return createContextExt != nullptr; }
};

// Built once, on the first call. A failed load is remembered too and is not tried again.
Mesa& mesa() {
  static Mesa instance;
  return instance;
}

}  // namespace

bool isOpenGLAvailable() { return mesa().available(); }

#ifdef TAVRO_LEAK_CHECKS
// The programs that draw through Mesa's off-screen driver.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return Util::kOffscreenLeakSuppressions;
}
#endif

void* getOpenGLFunction(const char* name) {
  if (void* fn = getPlatformSupport().getCurrentGLFunction(name)) return fn;
  Mesa& m = mesa();
  // An available Mesa has getProcAddress set, because viewport and finish could not have been
  // found without it.
  if (!m.available() || !name) return nullptr;
  return reinterpret_cast<void*>(m.getProcAddress(name));
}

// DepthSize, SampleBuffers and Samples are followed by a value, while DoubleBuffer and Multisample
// stand alone; a 0 ends the list. With multisampling the result is 5, 12, 32, 59, 55, 1, 56, 4, 0.
std::vector<int> OpenGLView::pixelFormatAttributes(bool multisample) {
  std::vector<int> a{DoubleBuffer, DepthSize, 32};
  if (multisample) a.insert(a.end(), {Multisample, SampleBuffers, 1, Samples, 4});
  a.push_back(0);
  return a;
}

OpenGLView::OpenGLView(const Rect& frame, NativeOpenGLWindow* window, bool multisample, NativeView* target)
    : m_pWindow(window), m_attributes(pixelFormatAttributes(multisample)), m_frame(frame), m_bMultisample(multisample) {
  if (target) {
    m_pSurfaceParent = target;
    // Rect edges are inclusive, hence the minus ones. The surface starts at the target's corner
    // and gets its real place from placeSurface once setFrame is called.
    m_pSurface = getPlatformSupport().createGLSurface(target, Rect(0, frame.width() - 1, 0, frame.height() - 1),
                                                      multisample);
    if (m_pSurface) {
      m_pSurface->setDrawHandler([this] {
        // display returns at once on an unmarked view, so a draw asked for by the platform has to
        // mark it first.
        m_bNeedsDisplay = true;
        display();
      });
      return;
    }
    m_pSurfaceParent = nullptr;
  }
  Mesa& m = mesa();
  // Leaves both context and surface null, which isValid reports and createView checks.
  if (!m.available()) return;
  // The deepest depth buffer the implementation gives, from the 32 bits asked.
  for (int depth : {32, 24, 16}) {
    m_pContext = m.createContextExt(OSMESA_BGRA, depth, 0, 0, nullptr);
    if (m_pContext) break;
  }
  resizeBuffers();
}

OpenGLView::~OpenGLView() {
  // With the surface gone, isContextCurrent below tests the Mesa context alone. That context is
  // released before it is destroyed, and it shares nothing, so the framebuffer objects go with it.
  m_pSurface.reset();
  if (!m_pContext) return;
  if (isContextCurrent()) clearCurrentContext();
  mesa().destroyContext(static_cast<OSMesaContext>(m_pContext));
}

void OpenGLView::setNeedsDisplay(bool needs) {
  m_bNeedsDisplay = needs;
  if (m_pSurface) m_pSurface->setNeedsDisplay(needs);
}

void OpenGLView::setSwapInterval(int interval) {
  m_nSwapInterval = interval;
  if (m_pSurface) m_pSurface->setSwapInterval(interval);
}

void OpenGLView::placeSurface() {
  if (!m_pSurface) return;
  // The superview counts y from its bottom; the surface from its top.
  HostWindow* host = m_pSurfaceParent ? m_pSurfaceParent->getHostWindow() : nullptr;
  const int height = host && host->getFrame() ? host->getFrame()->getSize().height : m_frame.bottom + 1;
  // m_frame.top holds the distance from the superview's bottom. In a frame 600 high, a view at 100
  // with height 200 gets top 600 - 100 - 200 = 300 and covers rows 300 to 499. Without a host
  // frame the height used makes top 0.
  const int top = height - m_frame.top - m_frame.height();
  m_pSurface->setRect(Rect(m_frame.left, m_frame.right, top, top + m_frame.height() - 1));
}

void OpenGLView::viewport() {
  using Viewport = void (*)(GLint, GLint, GLsizei, GLsizei);
  if (m_pSurface) {
    // The surface's own pixels: its rectangle at the platform's scale.
    auto fn = reinterpret_cast<Viewport>(getPlatformSupport().getCurrentGLFunction("glViewport"));
    HostWindow* host = m_pSurfaceParent ? m_pSurfaceParent->getHostWindow() : nullptr;
    const double scale = host ? host->getBackingScaleFactor() : 1.0;
    if (fn)
      fn(0, 0, static_cast<GLsizei>(std::lround(m_frame.width() * scale)),
         static_cast<GLsizei>(std::lround(m_frame.height() * scale)));
    return;
  }
  mesa().viewport(0, 0, m_frame.width(), m_frame.height());
}

// Both buffers are blanked as well as resized, so the old picture is lost until the next draw and
// flush. Negative sizes are raised to 0 before the unsigned cast.
void OpenGLView::resizeBuffers() {
  if (m_pSurface) return;
  const size_t w = static_cast<size_t>(std::max(0, m_frame.width()));
  const size_t h = static_cast<size_t>(std::max(0, m_frame.height()));
  m_backBuffer.assign(w * h, 0u);
  m_frontBuffer.assign(w * h, 0u);
  // A current context must follow its buffer.
  if (m_pContext && isContextCurrent()) makeContextCurrent();
}

void OpenGLView::setFrame(int x, int y, int width, int height) {
  const Rect frame(x, x + width - 1, y, y + height - 1);
  // A pure move keeps the off-screen buffers and their picture; only a changed size reallocates
  // them.
  const bool resized = frame.width() != m_frame.width() || frame.height() != m_frame.height();
  m_frame = frame;
  placeSurface();
  if (resized) resizeBuffers();
}

bool OpenGLView::isContextCurrent() const {
  if (m_pSurface) return m_pSurface->isCurrent();
  return m_pContext && mesa().available() && mesa().getCurrentContext() == m_pContext;
}

bool OpenGLView::makeContextCurrent() {
  if (m_pSurface) return m_pSurface->makeCurrent();
  const int w = m_frame.width(), h = m_frame.height();
  if (!m_pContext || w <= 0 || h <= 0) return false;
  Mesa& m = mesa();
  // Mesa draws straight into m_backBuffer's storage, so reallocating that vector requires binding
  // again, as resizeBuffers does.
  if (!m.makeCurrent(static_cast<OSMesaContext>(m_pContext), m_backBuffer.data(), GL_UNSIGNED_BYTE, w, h))
    return false;
  m.pixelStore(OSMESA_Y_UP, 0);  // rows from the top, as the front buffer keeps them
  // Runs at every making-current, so the framebuffer takes on a new view size here.
  if (m_bMultisample && !m_bMultisampleFailed) bindMultisampleFramebuffer(w, h);
  return true;
}

// Mesa's own entry points, whatever other context a thread holds.
static const GL::Functions& mesaFunctions() {
  // Resolved from Mesa directly, since getOpenGLFunction would prefer the functions of a current
  // platform surface.
  static const GL::Functions gl = GL::load([](const char* name) -> void* {
    return mesa().available() ? reinterpret_cast<void*>(mesa().getProcAddress(name)) : nullptr;
  });
  return gl;
}

void OpenGLView::bindMultisampleFramebuffer(int width, int height) {
  const GL::Functions& gl = mesaFunctions();
  if (!gl.complete || !gl.hasFramebuffers) {
    // The failure is kept for the life of the view, so makeContextCurrent does not try again.
    m_bMultisampleFailed = true;
    return;
  }
  if (!m_fbo) {
    gl.GenFramebuffers(1, &m_fbo);
    gl.GenRenderbuffers(1, &m_colorBuffer);
    gl.GenRenderbuffers(1, &m_depthBuffer);
  }
  gl.BindFramebuffer(GL_FRAMEBUFFER, m_fbo);
  // The storage already fits; only the binding above was needed.
  if (width == m_fboWidth && height == m_fboHeight) return;
  gl.BindRenderbuffer(GL_RENDERBUFFER, m_colorBuffer);
  gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_RGBA8, width, height);
  gl.BindRenderbuffer(GL_RENDERBUFFER, m_depthBuffer);
  gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_DEPTH_COMPONENT24, width, height);
  gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
  gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colorBuffer);
  gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthBuffer);
  if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    // Draw into the pixel buffer without multisampling instead.
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.DeleteFramebuffers(1, &m_fbo);
    gl.DeleteRenderbuffers(1, &m_colorBuffer);
    gl.DeleteRenderbuffers(1, &m_depthBuffer);
    // A zero m_fbo sends flushBuffer down its plain copying path.
    m_fbo = m_colorBuffer = m_depthBuffer = 0;
    m_bMultisampleFailed = true;
    return;
  }
  // Recorded only after the completeness check, so the early return above relies on a framebuffer
  // known to work at this size.
  m_fboWidth = width;
  m_fboHeight = height;
}

// Releases both kinds of context, since a static call cannot know which one the thread holds.
void OpenGLView::clearCurrentContext() {
  getPlatformSupport().clearCurrentGLContext();
  Mesa& m = mesa();
  if (m.available()) m.makeCurrent(nullptr, nullptr, 0, 0, 0);
}

void OpenGLView::flushBuffer() {
  if (!isContextCurrent()) return;
  if (m_pSurface) {
    m_pSurface->swapBuffers();
    return;
  }
  if (!m_fbo) {
    mesa().finish();
    // A copy, not a swap: the back buffer keeps its picture, and readers of the front buffer see
    // no half-drawn frame.
    m_frontBuffer = m_backBuffer;
    return;
  }
  // The samples resolved into the pixel buffer, finished while it is bound
  // (Mesa writes the pixel buffer for the framebuffer bound at the finish);
  // drawing goes on in the multisampled framebuffer.
  const GL::Functions& gl = mesaFunctions();
  const int w = m_frame.width(), h = m_frame.height();
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
  gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // Source and destination have the same size, as resolving samples requires.
  gl.BlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
  mesa().finish();
  m_frontBuffer = m_backBuffer;
  gl.BindFramebuffer(GL_FRAMEBUFFER, m_fbo);
}

void OpenGLView::display() {
  if (!m_bNeedsDisplay) return;
  // Cleared before drawing, so a mark set during renderGL survives for the next display.
  m_bNeedsDisplay = false;
  if (m_pSurface) m_pSurface->setNeedsDisplay(false);
  // The outermost user of the context makes it current and releases it,
  // between the window's two hooks, so that they enclose every driver call
  // (the making-current among them).
  const bool outermost = !isContextCurrent();
  if (outermost && m_pWindow) m_pWindow->onBeforeMakeCurrent();
  if (!makeContextCurrent()) {
    if (outermost && m_pWindow) m_pWindow->onAfterClearCurrent();
    return;
  }
  viewport();
  drawRect(Rect(0, m_frame.width() - 1, 0, m_frame.height() - 1));
  // A nested display leaves the context current for the caller that acquired it.
  if (!outermost) return;
  clearCurrentContext();
  if (m_pWindow) m_pWindow->onAfterClearCurrent();
}

void OpenGLView::drawRect(const Rect& dirty) {
  if (m_pWindow) m_pWindow->renderGL(dirty);
}

void OpenGLView::reshape() {
  // The context stays current afterwards, so onReshape can issue GL calls when this succeeded.
  if (makeContextCurrent()) viewport();
  if (m_pWindow) m_pWindow->onReshape();
}

void OpenGLView::prepareOpenGL() {
  if (m_pWindow) m_pWindow->onPrepareOpenGL();
}

void OpenGLView::clearGLContext() {
  if (isContextCurrent()) clearCurrentContext();
  if (m_pWindow) m_pWindow->onClearGLContext();
}

}  // namespace Native

NativeOpenGLWindow::NativeOpenGLWindow(Frame* frame, Window* parent, String name)
    : Window(frame, parent, std::move(name)) {}

NativeOpenGLWindow::~NativeOpenGLWindow() {
  // The handler captures this window, so it must be disconnected before the window goes.
  m_closingConnection.disconnect();
  if (m_pView) {
    // Late callbacks find no window; the context goes with the view.
    m_pView->clearWindowBackpointer();
    m_pView->removeFromSuperview();
    delete m_pView;
    m_pView = nullptr;
  }
}

void NativeOpenGLWindow::onBeforeMakeCurrent() {}
void NativeOpenGLWindow::onAfterClearCurrent() {}

void NativeOpenGLWindow::createView() {
  if (m_pView) destroyView();
  Native::NativeView* target = m_pFrame ? m_pFrame->getNativeView() : nullptr;
  // The 100 by 100 rectangle is provisional; placeView below sets the real one.
  Native::OpenGLView* view = new Native::OpenGLView(Rect(0, 99, 0, 99), this, m_bMultisample, target);
  if (!view->isValid()) {
    // m_pView stays null, so the next draw tries again.
    delete view;
    return;
  }
  // Set before prepareOpenGL, because onPrepareOpenGL may call makeCurrent, which needs m_pView.
  // placeView comes later, so onPrepareOpenGL runs before the first onReshape.
  m_pView = view;
  m_pView->setSwapInterval(1);
  m_pView->prepareOpenGL();
  placeView();
  Native::HostWindow* host = m_pFrame ? m_pFrame->getHostWindow() : nullptr;
  if (host) {
    // createView can run many times for one window; dropping the earlier connection keeps a single
    // handler.
    m_closingConnection.disconnect();
    m_closingConnection = host->destroying.connect(this, [this](Native::HostWindow*) { destroyView(); });
  }
}

// The only path here that runs onClearGLContext. The window's destructor skips it, as the subclass
// that implements it is already gone by then, so subclasses with GL objects to free need this call
// earlier.
void NativeOpenGLWindow::destroyView() {
  if (!m_pView) return;
  Native::OpenGLView* view = m_pView;
  view->removeFromSuperview();
  // Still the window's view: onClearGLContext can make its context current
  // to delete what it made there.
  view->clearGLContext();
  m_pView = nullptr;
  view->clearWindowBackpointer();
  delete view;
}

void NativeOpenGLWindow::setMultisample(bool multisample) {
  if (multisample == m_bMultisample) return;
  m_bMultisample = multisample;
  if (m_pView) {
    // Read before destroyView, which deletes the view. createView sets no superview, and without
    // one the next draw would build the view again.
    Native::NativeView* superview = m_pView->getSuperview();
    destroyView();
    createView();
    if (m_pView) m_pView->addToSuperview(superview);
  }
  invalidate();
}

bool NativeOpenGLWindow::makeCurrent() {
  // An already current context also gives false, so the caller calls clearCurrent only after true
  // and leaves an outer user's context alone.
  if (!m_pView || !m_pView->hasContext() || m_pView->isContextCurrent()) return false;
  onBeforeMakeCurrent();
  if (m_pView->makeContextCurrent()) return true;
  // Nothing to release: the hooks still come in pairs.
  onAfterClearCurrent();
  return false;
}

// Runs onAfterClearCurrent unconditionally, so it must be paired with a makeCurrent that returned
// true.
void NativeOpenGLWindow::clearCurrent() {
  Native::OpenGLView::clearCurrentContext();
  onAfterClearCurrent();
}

void NativeOpenGLWindow::flushBuffer() {
  if (m_pView) m_pView->flushBuffer();
}

void NativeOpenGLWindow::placeView() {
  if (!m_pView) return;
  const int frameHeight = m_pFrame ? m_pFrame->getSize().height : 0;
  // Turns the window's top-based y into one from the bottom: in a frame 600 high, a window at y 50
  // with height 200 gives 600 - 50 - 200 = 350. For a surface, placeSurface turns it back to 50.
  m_pView->setFrame(m_posAbsolute.x, frameHeight - m_posAbsolute.y - getHeight(), getWidth(), getHeight());
  m_pView->setNeedsDisplay(true);
  // Unlike OpenGLView::reshape, this makes no context current first; an onReshape that issues GL
  // calls has to do so itself.
  onReshape();
}

void NativeOpenGLWindow::updateViewFrame() { placeView(); }

void NativeOpenGLWindow::layoutChildren() {
  if (m_pView) placeView();
}

void NativeOpenGLWindow::draw(DrawContext&) {
  Native::NativeView* target = m_pFrame ? m_pFrame->getNativeView() : nullptr;
  // A view already on the frame's current native view is kept. When the native view has changed,
  // createView destroys the old view and makes one over the new target.
  if (m_pView && m_pView->getSuperview() == target && target) return;
  createView();
  if (m_pView) m_pView->addToSuperview(target);
}

}  // namespace UI
