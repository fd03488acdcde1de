// PNG images, from a file (strict and tolerant), from memory and as embedded pictures.

#include "fuzz/FuzzSupport.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/graphics/PNGFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    UI::PNG::Bitmap bitmap;
    UI::PNG::readMemory(data, size, bitmap);
  }
  UI::decodePNG(size, data, 0.0f);
  const std::string path = FuzzSupport::ScratchFolder::Get().Write("image.png", data, size);
  for (bool tolerant : {false, true}) {
    UI::PNG::Bitmap bitmap;
    UI::PNG::readFile(path.c_str(), bitmap, tolerant);
  }
  return 0;
}
