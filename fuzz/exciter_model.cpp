// Exciter model files: triode and dual-triode models from a stream, and the
// loader of a cache folder.

#include "TsBase/Util/ByteStream.h"
#include "dsp/modules/Exciter/ModelCache.h"
#include "dsp/modules/Exciter/TriodeModel.h"
#include "fuzz/FuzzSupport.h"

using namespace DSP::Shared::Exciter;

namespace {
const float kRate = 2000.0f;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSupport::Bytes input(data, size);
  const uint8_t mode = input.Take() % 3;
  if (mode < 2) {
    Util::ByteStream stream(unsigned(input.size()), input.data());
    stream.SetByteOrder(1);
    try {
      if (mode == 0) {
        Triode t(stream, nullptr, kRate);
        for (int i = 0; i < 64; ++i) t.Process(float(i % 7) * 0.1f);
      } else {
        DualTriode t(stream, nullptr, kRate);
        for (int i = 0; i < 64; ++i) t.Process(float(i % 7) * 0.1f);
      }
    } catch (const ::Exception::Base&) {
    }
    return 0;
  }
  // The same bytes as both files of a cache folder, through the loader that
  // must answer every fault with an empty set.
  FuzzSupport::ScratchFolder& scratch = FuzzSupport::ScratchFolder::Get();
  scratch.Write(TriodeFileName(kRate).StdString(), input.data(), input.size());
  scratch.Write(DualTriodeFileName(kRate).StdString(), input.data(), input.size());
  ExciterMemoryCache cache;
  (void)LoadModels(Util::FolderPath(String(scratch.Path() + "/")), kRate, &cache).IsComplete();
  return 0;
}
