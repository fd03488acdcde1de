// DSP set descriptions (XML read by TinyXML behind the libxml2 check).

#include <string>

#include "dsp/chain/DSPSetDescription.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  (void)DSP::readDSPSetDescription(text.c_str());
  return 0;
}
