// SVG images: parsed, then drawn into a small bitmap.

#include <memory>

#include "fuzz/FuzzSupport.h"
#include "ui/graphics/AGGInlineRenderer.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/SVGImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = FuzzSupport::ScratchFolder::Get().Write("image.svg", data, size);
  try {
    UI::SVGImage image{String(path)};
    std::shared_ptr<UI::DIBits> bitmap = UI::DIBits::create(UI::Size(32, 32), 0xFFFFFFFFu);
    UI::AGGInlineRenderer renderer(String("SVG Fuzz"), *bitmap, checked_value<UI::Rect>());
    image.draw(renderer);
  } catch (const agg::svg::exception&) {
  } catch (const ::Exception::Base&) {
  }
  return 0;
}
