#pragma once

#include <cstdint>
#include <memory>

#include "TsBase/Util/Path.h"

namespace AACEncoder {

class EncoderMP4AAC;

// Stores the access units of an encoder as the one audio track of an MP4
// file. A writer destroyed without Finish leaves no file behind.
class MP4Writer {
 public:
  MP4Writer(const Util::FilePath& path, std::weak_ptr<EncoderMP4AAC> encoder);
  ~MP4Writer();
  MP4Writer(const MP4Writer&) = delete;
  MP4Writer& operator=(const MP4Writer&) = delete;

  // Creates the file from the open encoder's configuration; false when the
  // encoder is gone or not open or the file cannot be created.
  bool Begin();
  bool IsBegun() const;
  // Stores the units that the encoder's last call placed in `output`; a
  // failed store is remembered and reported by Finish.
  void WriteAccessUnits(const uint8_t* output, unsigned bytes);
  // Completes and closes the file; true when it is complete (also when it was
  // never begun). An incomplete file is removed.
  bool Finish();
  // The library's error code of the last failure; 0 when none.
  int GetLastError() const { return lastError_; }

 private:
  struct Movie;
  Util::FilePath path_;
  std::weak_ptr<EncoderMP4AAC> encoder_;
  std::unique_ptr<Movie> movie_;
  int lastError_ = 0;
};

}  // namespace AACEncoder
