#pragma once

// What the button tests share: a draw context that also records aligned
// texts with the rectangle they land in, and a fixture with test fonts, the
// resource archive and a palette of distinct made-up colours.
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "TsBase/Util/SystemInfo.h"
#include "TsBase/Util/ResourceManager.h"
#include "ui/core/Palette.h"
#include "ui/graphics/Font.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace button_test {

class TextRecordingContext : public widget_test::RecordingDrawContext {
 public:
  struct AlignedText {
    std::string text;
    UI::Rect landed;  // where the font puts it, in context coordinates
    unsigned color;
    unsigned alpha;
    int hAlign, vAlign;
  };
  void drawTextAligned(UI::Font* font, const UI::Rect& box, const UI::Point& at, const String& text,
                       unsigned int color, unsigned char alpha, int hAlign, int vAlign) override {
    // Placed as in a frame, whose coordinates are positive (centring halves
    // truncate toward zero).
    const UI::Point o = getOrigin() + UI::Point(kFrameBias, kFrameBias);
    const UI::Rect landed = UI::alignTextRect(at + o, font->getTextWidth(text), font->getLineHeight(), hAlign,
                                              vAlign, box.offset(o));
    aligned.push_back(AlignedText{text.StdString(), landed.offset(-kFrameBias, -kFrameBias), color, alpha, hAlign,
                                  vAlign});
  }
  std::vector<AlignedText> aligned;

 private:
  static constexpr int kFrameBias = 1000;
};

using Entry = std::pair<const char*, unsigned>;

class ButtonFixture : public widget_test::WidgetFixture {
 protected:
  ButtonFixture() {
    useTestFonts();
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
  }

  // Installs a palette holding only the given colours and alphas.
  void usePalette(std::initializer_list<Entry> colors, std::initializer_list<Entry> alphas = {}) {
    auto* palette = new UI::Palette();
    for (const Entry& e : colors) palette->setColor(String(e.first), e.second);
    for (const Entry& e : alphas) palette->setAlpha(String(e.first), static_cast<unsigned char>(e.second));
    canvas->setPalette(palette);
  }
  // Draws the window into a context whose origin puts it at (x, y), as a
  // frame's paint does; answers the pixel at the window's (px, py).
  static unsigned drawnAt(UI::Window* window, int x, int y, int px, int py) {
    UI::MemoryDrawContext dc("Placed");
    dc.setSize(UI::Size(x + window->getWidth(), y + window->getHeight()), 1.0f);
    dc.setOrigin(UI::Point(x, y));
    dc.setClip(UI::Rect(x, x + window->getWidth() - 1, y, y + window->getHeight() - 1));
    window->draw(dc);
    const std::shared_ptr<UI::Native::DIBSection> buffer = dc.getDIBSection();
    return buffer->getPixels()[static_cast<size_t>(y + py) * buffer->getStride() + static_cast<size_t>(x + px)];
  }
  UI::Font* font(unsigned index = 0) const { return canvas->getFont(checked_value<unsigned int>(index)); }
  // The rectangle (0, w - 1, 0, h - 1) that text of this font centred in it lands in.
  UI::Rect centred(const char* text, int w, int h, unsigned index = 0) const {
    UI::Font* f = font(index);
    return UI::alignTextRect(UI::Point(0, 0), f->getTextWidth(String(text)), f->getLineHeight(), 1, 1,
                             UI::Rect(0, w - 1, 0, h - 1));
  }
};

}  // namespace button_test
