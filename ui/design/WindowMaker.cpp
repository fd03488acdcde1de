#include "ui/design/WindowMaker.h"

namespace UI {

ExampleWindowItem::ExampleWindowItem(Frame* frame, Window* parent, String name, String typeName)
    : Window(frame, parent, std::move(name)), m_typeName(std::move(typeName)) {}

ExampleWindowItem::~ExampleWindowItem() = default;

void ExampleWindowItem::draw(DrawContext& dc) { Window::draw(dc); }
void ExampleWindowItem::layoutChildren() {}
bool ExampleWindowItem::onMouseLeftPress(const Point&, unsigned) { return true; }

WindowMaker::WindowMaker(Frame* frame, DesignAid& designAid, Native::HostWindow* /*host*/)
    : Window(frame, nullptr, "WindowMaker"), m_pDesignAid(&designAid) {}

WindowMaker::~WindowMaker() = default;

void WindowMaker::layoutChildren() {}

}  // namespace UI
