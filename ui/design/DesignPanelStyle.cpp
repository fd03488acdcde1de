#include "ui/design/DesignPanelStyle.h"

#include <memory>

#include "ui/core/Canvas.h"
#include "ui/graphics/Font.h"
#include "ui/widgets/Edit.h"
#include "ui/widgets/Text.h"

namespace UI {
namespace DesignPanel {

namespace {

unsigned int appendFont(Canvas* canvas, float size, bool bold) {
  FontDescription description;
  description.faceName = "Tahoma";
  description.size = size;
  description.bold = bold;
  description.antialias = 1;
  auto font = std::make_shared<Font>(canvas, description);
  const unsigned int index = nextFreeFontIndex(*canvas);
  canvas->setFont(index, font);
  return index;
}

}  // namespace

unsigned int nextFreeFontIndex(Canvas& canvas) {
  unsigned int index = 0;
  while (canvas.getFont(index, true)) ++index;
  return index;
}

Style::Style(Canvas* canvas) {
  normalFont = appendFont(canvas, 11.0f, false);
  boldFont = appendFont(canvas, 14.0f, true);
}

Text* Style::makeText(Frame* frame, Window* parent, const String& name, unsigned int font) const {
  Text* text = new Text(frame, parent, name, String(), font, Window::LayoutCodeMadeNoGeometry, checked_value<Point>(),
                        checked_value<unsigned int>(), checked_value<String>(), true);
  text->setProperty<unsigned int>("Color", getTextColor());
  return text;
}

Text* Style::createText(Frame* frame, Window* parent, const String& name) const {
  return makeText(frame, parent, name, normalFont);
}

Text* Style::createBoldText(Frame* frame, Window* parent, const String& name) const {
  return makeText(frame, parent, name, boldFont);
}

Edit* Style::createEdit(Frame* frame, Window* parent, const String& name) const {
  Edit* edit = new Edit(frame, parent, name, String(), false);
  edit->setFont(normalFont);
  edit->setProperty<unsigned int>("Color", getTextColor());
  return edit;
}

}  // namespace DesignPanel
}  // namespace UI
