// A bundle that has the create entry point but not the destroy one.
namespace DSP {
class Element;
class ElementHost;
}  // namespace DSP

extern "C" __attribute__((visibility("default"))) DSP::Element* ElementFactory_Create(unsigned, DSP::ElementHost*,
                                                                                    unsigned, float) {
  return nullptr;
}
