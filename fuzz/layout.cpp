// Layout files: the window tree, geometry and properties they apply.

#include <memory>

#include "TsBase/Util/PropertyTypes.h"
#include "fuzz/FuzzSupport.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/LayoutFile.h"
#include "ui/core/Window.h"
#include "ui/core/WindowFactory.h"

namespace {

class Probe : public UI::Window {
 public:
  Probe(UI::Frame* frame, UI::Window* parent, const String& name) : UI::Window(frame, parent, name) {
    addProperty<unsigned>("Alpha", "Color", 0u);
    addProperty<int>("Zeta", "Int", 0);
    addProperty<String>("Mid", "String", String(""));
  }
};

struct Host {
  Host()
      : canvas("LayoutFuzz", 1, 1, String(""), String("UI/Layout")),
        frame(&canvas, UI::Point(0, 0), UI::Rect(0, 799, 0, 599)) {
    canvas.getWindowFactory()->registerType<Probe>("Probe");
  }
  UI::Canvas canvas;
  UI::Frame frame;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Host* host = new Host;
  const std::string path = FuzzSupport::ScratchFolder::Get().Write("fuzz.layout", data, size);
  // A fresh tree each time: a root with two named children.
  std::unique_ptr<Probe> root(new Probe(&host->frame, nullptr, "Root"));
  new Probe(&host->frame, new Probe(&host->frame, root.get(), "A"), "A1");
  new Probe(&host->frame, root.get(), "B");
  UI::LayoutFile::loadLayoutFileAndNotify(String(path), &host->frame, root.get());
  return 0;
}
