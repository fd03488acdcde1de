// The binary data streams (memory and file) read by a script of typed reads.

#include <memory>
#include <vector>

#include "TsBase/Util/ByteStream.h"
#include "TsBase/Util/FileStream.h"
#include "fuzz/FuzzSupport.h"

namespace {

void RunScript(Util::DataStream& s, FuzzSupport::Bytes& script) {
  while (script.size() > 0) {
    const uint8_t op = script.Take();
    try {
      switch (op % 12) {
        case 0: (void)s.ReadBool(); break;
        case 1: (void)s.ReadUnsignedChar(); break;
        case 2: (void)s.ReadShort(); break;
        case 3: (void)s.ReadUnsignedInt(); break;
        case 4: (void)s.ReadLongLong(); break;
        case 5: (void)s.ReadFloat(); break;
        case 6: (void)s.ReadDouble(); break;
        case 7: {
          String text;
          s.Read(text);
          break;
        }
        case 8: {
          std::vector<uint8_t> bytes(script.Take());
          s.Read(bytes);
          break;
        }
        case 9: {
          uint8_t buffer[256];
          s.ReadBytes(script.Take(), buffer);
          break;
        }
        case 10: s.SetPosition(script.Take32()); break;
        default: s.Skip(int(int8_t(script.Take()))); break;
      }
    } catch (const Util::Exception::DataStreamIO&) {
    }
    (void)s.AtEnd();
    (void)s.GetRemaining();
  }
}

}  // namespace

// First byte: stream kind, byte order and text prefix; next byte: script
// length; then the script; the rest is the stream's bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSupport::Bytes input(data, size);
  const uint8_t setup = input.Take();
  const size_t scriptLength = std::min<size_t>(input.Take(), input.size());
  FuzzSupport::Bytes script(input.data(), scriptLength);
  const uint8_t* body = input.data() + scriptLength;
  const size_t bodySize = input.size() - scriptLength;
  const int order = (setup >> 1) % 3;
  const bool prefix = (setup & 8) != 0;
  if (setup & 1) {
    const std::string path = FuzzSupport::ScratchFolder::Get().Write("stream.bin", body, bodySize);
    try {
      Util::FileStream s(Util::FilePath(path.c_str()), Util::File::OpenFlags::Read | Util::File::OpenFlags::Binary);
      s.SetByteOrder(order);
      s.SetStringLengthPrefix(prefix);
      RunScript(s, script);
    } catch (const ::Exception::Base&) {
    }
  } else {
    Util::ByteStream s(unsigned(bodySize), body);
    s.SetByteOrder(order);
    s.SetStringLengthPrefix(prefix);
    RunScript(s, script);
  }
  return 0;
}
