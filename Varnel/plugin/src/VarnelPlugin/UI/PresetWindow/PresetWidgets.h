#pragma once

// The look of the metering plug-in's tool dialogs: a flat text button in one
// palette colour, the framed panel that carries a dialog window, and the
// preset comment box.
#include "TsBase/Util/String.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/VarnelFrame.h"
#include "ui/widgets/saffron/SaffronEditBox.h"
#include "ui/widgets/saffron/SaffronProperPushButton.h"

namespace UI {

// A push button drawn as an outline, a fill (stronger while pressed) and a
// centred caption, all in "TouchscreenPrimaryColor" made opaque, at fixed
// opacities scaled by the window's effective alpha.
class DialogButton : public SaffronProperPushButton {
 public:
  static constexpr unsigned char kOutlineAlpha = 128;
  static constexpr unsigned char kFillAlpha = 38;
  static constexpr unsigned char kPressedFillAlpha = 102;
  static constexpr unsigned char kCaptionAlpha = 191;
  static constexpr unsigned char kDisabledAlpha = 90;

  DialogButton(Frame* frame, Window* parent, String name, String caption);
  ~DialogButton() override;

  void draw(DrawContext& dc) override;
  // Re-reads the colour only; the styled button's own palette colours are
  // never drawn.
  void onPaletteChanged() override;
  unsigned char getDisabledAlpha() override { return kDisabledAlpha; }

  // The palette colour as read (0 when the palette lacks it).
  unsigned getColor() const { return m_color; }

 private:
  unsigned m_color = 0;
};

// The nine-piece frame around one tool dialog; the dialog sits inside the
// border at fixed margins. The frame does not own the content.
class PresetFrame : public VarnelFrame {
 public:
  static constexpr int kLeftMargin = 26;
  static constexpr int kTopMargin = 17;
  static constexpr int kRightMargin = 25;
  static constexpr int kBottomMargin = 50;

  // The flag is kept for the callers' sake; the frame's look does not use it.
  PresetFrame(Frame* frame, Window* parent, String name, Window* content, int flag);
  ~PresetFrame() override;

  // Raises the content above its siblings and shows it; nothing without one.
  void showContent();
  // The border for the current size, then the content inside the margins.
  void layoutChildren() override;
  Window* getContent() const { return m_pContent; }

 private:
  Window* m_pContent;
};

// The preset window's multi-line comment field: font 14, a border in
// "TouchscreenPrimaryColor" and a faint fill of the same colour, text in
// "TextColor", all taken once at construction.
class PresetCommentEditBox : public SaffronEditBox {
 public:
  static constexpr unsigned char kBackgroundAlpha = 0x12;
  static constexpr unsigned kFont = 14;

  PresetCommentEditBox(Frame* frame, Window* parent, const String& name, const String& text);
  ~PresetCommentEditBox() override;
};

}  // namespace UI
