#pragma once

#include <cstddef>
#include <memory>

#include "TsBase/Util/String.h"

namespace UI {

class DIBits;

// A picture of the resource archive as a shared bitmap, empty when the
// resource is missing or cannot be decoded. Holders of the same name and
// brightness share one bitmap while any of them keeps it. Brightness runs
// from -100 (darker) through 0 (unchanged) to 100 (lighter). A picture is
// decoded once per process while its bytes stay the same; once no holder
// keeps it, the next load gets a fresh copy of the decoded pixels. Safe from
// any thread.
std::shared_ptr<DIBits> loadEmbeddedImage(const String& name, bool report, float brightness);
std::shared_ptr<DIBits> loadEmbeddedImage(const String& name);

// How many pictures loadEmbeddedImage has decoded in this process.
unsigned embeddedImageDecodeCount();

// Decodes PNG bytes (owned by the caller) into 0xAARRGGBB pixels, stride =
// width, scale 1; the alpha flag is set when a pixel is not opaque.
std::shared_ptr<DIBits> decodePNG(size_t size, const void* data, float brightness);

// The size in a PNG resource's header, without decoding it; false when the
// resource is missing, is no PNG or gives a size outside 1 .. kMaxGeometry.
bool readEmbeddedImageSize(const String& name, int& width, int& height);

// Enters a bitmap under a name that has no cache entry yet.
void cacheEmbeddedImage(const String& name, const std::shared_ptr<DIBits>& bitmap, float brightness);

}  // namespace UI
