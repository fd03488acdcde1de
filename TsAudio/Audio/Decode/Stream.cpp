#include "TsAudio/Audio/Decode/Stream.h"

namespace Audio {
namespace Decode {
namespace Exception {

String BadFormat::getDescription() const {
  return String("%1\nBadFormat: '%2'\n").Arg(::Exception::Base::getDescription()).Arg(path_);
}

String BadFormat::getUserMessage() const { return String("Bad format: '%1'\n%2").Arg(path_).Arg(Message()); }

BadFormat BadFormat::FromFileIO(const Util::Exception::FileIO& e, const String& source, int line,
                                const String& path) {
  return BadFormat(String("FileIO Error: %1").Arg(e.getDescription()), source, line, path, e.GetErrorNumber());
}

}  // namespace Exception
}  // namespace Decode
}  // namespace Audio
