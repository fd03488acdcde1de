#pragma once

#include <cstdint>
#include <vector>

#include "TsBase/Util/UIGeometry.h"
#include "ui/core/Window.h"

namespace UI {

class NativeOpenGLWindow;

namespace Native {

class NativeView;

// The platform's OpenGL view: an off-screen Mesa context rendering into a
// pixel buffer of the view's size, placed over a rectangle of its superview
// (y counted from the superview's bottom). Double-buffered: flushBuffer
// copies the rendered picture into the front buffer that compositors read.
class OpenGLView {
 public:
  // Pixel format attribute values, in the order the view lists them.
  enum Attribute { DoubleBuffer = 5, DepthSize = 12, SampleBuffers = 55, Samples = 56, Multisample = 59 };
  // The terminated attribute list of a view, with or without 4-sample
  // multisampling.
  static std::vector<int> pixelFormatAttributes(bool multisample);

  // The context is made from the attributes; isValid tells whether it could.
  OpenGLView(const Rect& frame, NativeOpenGLWindow* window, bool multisample);
  ~OpenGLView();
  OpenGLView(const OpenGLView&) = delete;
  OpenGLView& operator=(const OpenGLView&) = delete;

  bool isValid() const { return m_pContext != nullptr; }
  // The attributes asked for; Mesa's off-screen contexts give no
  // multisampling, so a multisampled view renders without it.
  const std::vector<int>& getAttributes() const { return m_attributes; }

  NativeOpenGLWindow* getWindow() const { return m_pWindow; }
  void clearWindowBackpointer() { m_pWindow = nullptr; }

  // x, y (from the bottom of the superview), width and height.
  void setFrame(int x, int y, int width, int height);
  const Rect& getFrame() const { return m_frame; }
  NativeView* getSuperview() const { return m_pSuperview; }
  void addToSuperview(NativeView* superview) { m_pSuperview = superview; }
  void removeFromSuperview() { m_pSuperview = nullptr; }
  void setNeedsDisplay(bool needs) { m_bNeedsDisplay = needs; }
  bool needsDisplay() const { return m_bNeedsDisplay; }
  void setSwapInterval(int interval) { m_nSwapInterval = interval; }
  int getSwapInterval() const { return m_nSwapInterval; }

  // Draws when marked: with the context current and the viewport over the
  // whole view, the window's renderGL with the view's bounds.
  void display();
  void drawRect(const Rect& dirty);
  // Context current, viewport (0, 0, width, height), then the window's onReshape.
  void reshape();
  void prepareOpenGL();
  void clearGLContext();

  bool hasContext() const { return m_pContext != nullptr; }
  bool isContextCurrent() const;
  bool makeContextCurrent();
  static void clearCurrentContext();
  // Finishes the drawing and shows it in the front buffer.
  void flushBuffer();
  // 0xAARRGGBB words, rows from the top, width × height of the frame.
  const std::vector<uint32_t>& getFrontBuffer() const { return m_frontBuffer; }

 private:
  void resizeBuffers();

  NativeOpenGLWindow* m_pWindow;
  std::vector<int> m_attributes;
  void* m_pContext = nullptr;
  Rect m_frame;
  NativeView* m_pSuperview = nullptr;
  bool m_bNeedsDisplay = false;
  int m_nSwapInterval = 0;
  std::vector<uint32_t> m_backBuffer;
  std::vector<uint32_t> m_frontBuffer;
};

// True when an OpenGL implementation could be loaded.
bool isOpenGLAvailable();
// An OpenGL entry point of the loaded implementation; null when missing.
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
  // True when the view's context was made current now.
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
