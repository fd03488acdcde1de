#pragma once

#include <cstddef>

#include <msgpack.hpp>

namespace Vodove {

// Unpacks the first MessagePack value of a message from another process.
// Every element of a container takes at least one byte, so no array, map,
// string, binary or extension may announce more than the message holds, and
// containers nest at most `depth` deep: a forged header alone never makes the
// reader reserve more than a small multiple of the message's size.
//
// Throws what msgpack::unpack throws; a size beyond the message is a
// msgpack::size_overflow other than msgpack::depth_size_overflow.
inline msgpack::object_handle UnpackFromPeer(const char* data, size_t size, size_t depth) {
  const size_t n = size < 0xFFFFFFFFu ? size : 0xFFFFFFFFu;
  const msgpack::unpack_limit limit(n, n / 2, n, n, n, depth);
  size_t offset = 0;
  return msgpack::unpack(data, size, offset, nullptr, nullptr, limit);
}

}  // namespace Vodove
