#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "TsBase/Util/UIGeometry.h"
#include "ui/core/Window.h"

namespace UI {

class NativeOpenGLWindow;

namespace Native {

class GLSurface;
class NativeView;

// The platform's OpenGL view, placed over a rectangle of its superview (y
// counted from the superview's bottom). Over a view of a windowing system
// that offers a matching visual it is a surface of the platform (a child
// window with its own context, shown by flushBuffer). Otherwise, and
// without a superview, an off-screen Mesa context renders into a pixel
// buffer of the view's size; flushBuffer copies the picture into the front
// buffer that compositors read.
class OpenGLView {
 public:
  // Pixel format attribute values, in the order the view lists them.
  enum Attribute { DoubleBuffer = 5, DepthSize = 12, SampleBuffers = 55, Samples = 56, Multisample = 59 };
  // The terminated attribute list of a view, with or without 4-sample
  // multisampling.
  static std::vector<int> pixelFormatAttributes(bool multisample);

  // The context is made from the attributes, on a surface over the target
  // view when the platform makes one; isValid tells whether it could.
  OpenGLView(const Rect& frame, NativeOpenGLWindow* window, bool multisample, NativeView* target = nullptr);
  ~OpenGLView();
  OpenGLView(const OpenGLView&) = delete;
  OpenGLView& operator=(const OpenGLView&) = delete;

  bool isValid() const { return m_pContext != nullptr || m_pSurface != nullptr; }
  // The platform's surface; null for an off-screen view.
  GLSurface* getSurface() const { return m_pSurface.get(); }
  // The attributes asked for. An off-screen view asked for multisampling
  // draws into a 4-sample framebuffer object, resolved into its pixel buffer
  // by flushBuffer; without framebuffer objects it renders without.
  const std::vector<int>& getAttributes() const { return m_attributes; }
  // Whether the off-screen view draws into its multisampled framebuffer.
  bool hasMultisampleFramebuffer() const { return m_fbo != 0; }

  NativeOpenGLWindow* getWindow() const { return m_pWindow; }
  void clearWindowBackpointer() { m_pWindow = nullptr; }

  // x, y (from the bottom of the superview), width and height.
  void setFrame(int x, int y, int width, int height);
  const Rect& getFrame() const { return m_frame; }
  NativeView* getSuperview() const { return m_pSuperview; }
  void addToSuperview(NativeView* superview) { m_pSuperview = superview; }
  void removeFromSuperview() { m_pSuperview = nullptr; }
  // A view on a surface is then drawn by the platform's next display pass.
  void setNeedsDisplay(bool needs);
  bool needsDisplay() const { return m_bNeedsDisplay; }
  // Surfaces wait for that many display refreshes per swap.
  void setSwapInterval(int interval);
  int getSwapInterval() const { return m_nSwapInterval; }

  // Draws when marked: with the context current and the viewport over the
  // whole view, the window's renderGL with the view's bounds. Unless the
  // context was current already, the window's onBeforeMakeCurrent comes
  // first and the context is released after the draw, then
  // onAfterClearCurrent.
  void display();
  void drawRect(const Rect& dirty);
  // Context current, viewport (0, 0, width, height), then the window's onReshape.
  void reshape();
  // With the context current: the viewport over the whole view, as display
  // sets it (for drawing outside display).
  void setViewportToFrame() { viewport(); }
  void prepareOpenGL();
  void clearGLContext();

  bool hasContext() const { return isValid(); }
  bool isContextCurrent() const;
  bool makeContextCurrent();
  static void clearCurrentContext();
  // Finishes the drawing and shows it in the front buffer.
  void flushBuffer();
  // 0xAARRGGBB words, rows from the top, width × height of the frame (an
  // off-screen view's only).
  const std::vector<uint32_t>& getFrontBuffer() const { return m_frontBuffer; }

 private:
  void resizeBuffers();
  void placeSurface();
  void viewport();
  // With the off-screen context current: binds the multisampled framebuffer
  // of the view's size, made on first use.
  void bindMultisampleFramebuffer(int width, int height);

  NativeOpenGLWindow* m_pWindow;
  std::unique_ptr<GLSurface> m_pSurface;
  NativeView* m_pSurfaceParent = nullptr;
  std::vector<int> m_attributes;
  void* m_pContext = nullptr;
  Rect m_frame;
  NativeView* m_pSuperview = nullptr;
  bool m_bNeedsDisplay = false;
  int m_nSwapInterval = 0;
  std::vector<uint32_t> m_backBuffer;
  std::vector<uint32_t> m_frontBuffer;
  bool m_bMultisample = false;
  bool m_bMultisampleFailed = false;
  unsigned m_fbo = 0, m_colorBuffer = 0, m_depthBuffer = 0;
  int m_fboWidth = 0, m_fboHeight = 0;
};

// True when the off-screen OpenGL implementation could be loaded.
bool isOpenGLAvailable();
// An OpenGL entry point for the current context: the platform surface's
// when one is current, else the off-screen implementation's; null when
// missing.
void* getOpenGLFunction(const char* name);

}  // namespace Native

// A window whose content is drawn with OpenGL in a view of its own, placed
// over the window's rectangle on the frame's native view. Subclasses draw
// in renderGL.
class NativeOpenGLWindow : public Window {
 public:
  NativeOpenGLWindow(Frame* frame, Window* parent, String name);
  // Clears the view's back pointer; a remaining view is released too.
  ~NativeOpenGLWindow() override;

  // Creates the view over the frame's native view when it has none there;
  // draws nothing through the draw context.
  void draw(DrawContext& dc) override;
  void layoutChildren() override;

  virtual void renderGL(const Rect& dirty) = 0;
  virtual void onReshape() = 0;
  virtual void onPrepareOpenGL() = 0;
  virtual void onClearGLContext() = 0;
  virtual void onBeforeMakeCurrent();
  virtual void onAfterClearCurrent();

  void createView();
  void destroyView();
  void setMultisample(bool multisample);
  bool isMultisample() const { return m_bMultisample; }
  // True when the view's context was made current now, between
  // onBeforeMakeCurrent and the caller's clearCurrent; a making-current that
  // fails is followed by onAfterClearCurrent at once.
  bool makeCurrent();
  void clearCurrent();
  void flushBuffer();
  void updateViewFrame();
  Native::OpenGLView* getView() const { return m_pView; }

 private:
  void placeView();

  bool m_bMultisample = false;
  Native::OpenGLView* m_pView = nullptr;
  SignalConnection m_closingConnection;
};

}  // namespace UI
