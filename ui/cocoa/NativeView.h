#pragma once

namespace UI {
namespace Native {

class HostWindow;

// The handle of a native view as frames and callers keep it. Views of this
// system's host windows are frame views (FrameView.h); a window of another
// program that a view is embedded in is a ForeignView.
class NativeView {
 public:
  explicit NativeView(HostWindow* pHost) : m_pHostWindow(pHost) {}
  virtual ~NativeView() = default;
  NativeView(const NativeView&) = delete;
  NativeView& operator=(const NativeView&) = delete;

  HostWindow* getHostWindow() const { return m_pHostWindow; }
  // The windowing system's id of the view's window (an X window); 0 when it
  // has none.
  virtual unsigned long getNativeHandle() const { return 0; }

 protected:
  void setHostWindow(HostWindow* pHost) { m_pHostWindow = pHost; }

 private:
  HostWindow* m_pHostWindow;
};

// A window of another program (a plug-in host's editor parent), named by
// its windowing-system id. Not owned by this system.
class ForeignView : public NativeView {
 public:
  explicit ForeignView(unsigned long handle) : NativeView(nullptr), m_handle(handle) {}
  unsigned long getNativeHandle() const override { return m_handle; }

 private:
  unsigned long m_handle;
};

}  // namespace Native
}  // namespace UI
