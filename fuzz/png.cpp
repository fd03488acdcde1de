// PNG images, from a file (strict and tolerant) and from memory.

#include "fuzz/FuzzSupport.h"
#include "ui/graphics/PNGFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    UI::PNG::Bitmap bitmap;
    UI::PNG::readMemory(data, size, bitmap);
  }
  const std::string path = FuzzSupport::ScratchFolder::Get().Write("image.png", data, size);
  for (bool tolerant : {false, true}) {
    UI::PNG::Bitmap bitmap;
    UI::PNG::readFile(path.c_str(), bitmap, tolerant);
  }
  return 0;
}
