/*
 * Keeps one timeline of inclusive position ranges, onto which blocks from several sources are
 * placed and from whose front samples are consumed. PlaceBlock looks for a range that holds the
 * block's first position and otherwise adds the block at the end through Append. Stream offsets
 * count from the front, so the manager's Consume must shift every placed stream together with the
 * ranges, and m_iBufferedLength must change with each range it measures. StreamSyncClient adds the
 * wall-clock pacing and passes each consumed count on to the streams' callbacks.
 */
#include "TsBase/Util/StreamSync.h"

#include <atomic>
#include <cmath>

#include "TsBase/Util/Clock.h"

namespace StreamSync {

namespace {

// Both ends belong to the range, so 5..9 holds 5 positions; a reversed pair counts as empty.
int64_t sizeOf(const StreamSyncManager::Range& range) {
  return range.second >= range.first ? range.second - range.first + 1 : 0;
}

bool holds(const StreamSyncManager::Range& range, int64_t position) {
  return position >= range.first && position <= range.second;
}

std::atomic<uint32_t (*)()> g_clock{nullptr};

uint32_t nowMs() {
  uint32_t (*clock)() = g_clock.load();
  return clock ? clock() : static_cast<uint32_t>(Util::GetTimeMs());
}

}  // namespace

uint32_t StreamSyncManager::CreateStream() {
  const uint32_t id = m_uNextId++;
  auto stream = std::make_shared<Stream>();
  stream->id = id;
  m_mapStreams[id] = stream;
  return id;
}

bool StreamSyncManager::RemoveStream(uint32_t id) { return m_mapStreams.erase(id) != 0; }

Stream* StreamSyncManager::FindStream(uint32_t id) {
  auto it = m_mapStreams.find(id);
  return it == m_mapStreams.end() ? nullptr : it->second.get();
}

StreamState StreamSyncManager::GetStreamState(const Stream& stream) {
  return StreamState{stream.offset, stream.first, stream.last, stream.placed};
}

checked_value<int64_t> StreamSyncManager::Append(Stream& stream, int64_t first, int64_t last) {
  const int64_t size = last >= first ? last - first + 1 : 0;
  if (!m_vecRanges.empty()) {
    Range& tail = m_vecRanges.back();
    // With a tolerance of 5 and a tail ending at 99, block 103..110 leaves a gap of 3: its offset
    // is the old length plus 3, and the length grows by 3 + 8 = 11.
    if (tail.second < first && tail.second + 1 + m_iGapTolerance >= first) {
      const int64_t gap = first - tail.second - 1;
      stream.offset = m_iBufferedLength + gap;
      m_iBufferedLength += gap + size;
      tail.second = last;
      stream.first = first;
      stream.last = last;
      stream.placed = true;
      return stream.offset;
    }
  }
  m_vecRanges.emplace_back(first, last);
  stream.offset = m_iBufferedLength;
  m_iBufferedLength += size;
  stream.first = first;
  stream.last = last;
  stream.placed = true;
  return stream.offset;
}

checked_value<int64_t> StreamSyncManager::PlaceBlock(uint32_t id, int64_t first, int64_t last) {
  Stream* stream = FindStream(id);
  if (!stream) return checked_value<int64_t>();

  const size_t none = m_vecRanges.size();
  size_t found = none;
  int64_t foundStart = 0;
  if (stream->placed && !m_vecRanges.empty()) {
    const bool follows = stream->last < first;
    int64_t start = 0;
    for (size_t i = 0; i < m_vecRanges.size(); ++i) {
      const int64_t size = sizeOf(m_vecRanges[i]);
      // A placed stream only moves on: a block after its last one may land in the range around the
      // old offset, while one that repeats or goes back needs a range starting beyond it.
      const bool candidate =
          follows ? start + size > stream->offset + 1 : start > stream->offset + 1;
      if (candidate && holds(m_vecRanges[i], first)) {
        found = i;
        foundStart = start;
        break;
      }
      start += size;
    }
  } else if (!stream->placed && !m_vecRanges.empty()) {
    int64_t total = 0;
    for (const Range& range : m_vecRanges) total += sizeOf(range);
    int64_t end = total;
    // An unplaced stream is matched from the back, so the latest range holding the position wins.
    for (size_t i = m_vecRanges.size(); i-- > 0;) {
      const int64_t start = end - sizeOf(m_vecRanges[i]);
      if (holds(m_vecRanges[i], first)) {
        found = i;
        foundStart = start;
        break;
      }
      end = start;
    }
  }

  if (found == none) return Append(*stream, first, last);

  Range& range = m_vecRanges[found];
  if (!holds(range, last)) {
    // Only the last range can grow; lengthening an earlier one would shift everything behind it,
    // so there the block is cut at the range's end.
    if (found + 1 == m_vecRanges.size()) {
      if (last > range.second) {
        m_iBufferedLength += last - range.second;
        range.second = last;
      }
    } else {
      last = range.second;
    }
  }
  // For range 100..199 starting at offset 50, a block from 120 lands at 120 + 50 - 100 = 70.
  stream->offset = first + foundStart - range.first;
  stream->first = first;
  stream->last = last;
  stream->placed = true;
  return stream->offset;
}

void StreamSyncManager::Consume(int64_t count) {
  for (auto& entry : m_mapStreams) {
    Stream& s = *entry.second;
    if (!s.placed) continue;
    const int64_t o = s.offset;
    const int64_t size = s.last >= s.first ? s.last - s.first + 1 : 0;
    if (count < 0) {
      if (o == 0)
        s.first += count;
      else
        s.offset = o - count;
    } else if (count <= o) {
      s.offset = o - count;
    } else if (count >= o + size) {
      // The block is used up; unplaced, the stream's next block is searched from the back again.
      s.placed = false;
    } else {
      // Block 100..109 at offset 5 with 8 consumed loses 3 samples and becomes 103..109 at offset
      // 0.
      s.first += count - o;
      s.offset = 0;
    }
  }

  if (count <= 0) {
    if (!m_vecRanges.empty()) {
      m_vecRanges.front().first += count;
      m_iBufferedLength -= count;
    }
  } else {
    int64_t remaining = count;
    size_t removed = 0;
    // Whole ranges go first, then the next one is shortened: with sizes 10 and 20, a count of 15
    // drops the first and moves the second's start by 5.
    while (removed < m_vecRanges.size() && sizeOf(m_vecRanges[removed]) <= remaining) {
      const int64_t size = sizeOf(m_vecRanges[removed]);
      remaining -= size;
      m_iBufferedLength -= size;
      ++removed;
    }
    m_vecRanges.erase(m_vecRanges.begin(), m_vecRanges.begin() + static_cast<std::ptrdiff_t>(removed));
    if (remaining > 0 && !m_vecRanges.empty()) {
      m_vecRanges.front().first += remaining;
      m_iBufferedLength -= remaining;
    }
  }
  m_iConsumedTotal += count;
}

StreamSyncClient::StreamSyncClient() : m_pManager(std::make_shared<StreamSyncManager>()) {}

void StreamSyncClient::SetClockForTesting(uint32_t (*clock)()) { g_clock.store(clock); }

uint32_t StreamSyncClient::AddStream(ConsumedCallback consumed, StoredFunction stored) {
  const uint32_t id = m_pManager->CreateStream();
  Record record;
  record.id = id;
  record.consumed = std::move(consumed);
  record.stored = std::move(stored);
  m_mapRecords[id] = std::move(record);
  return id;
}

void StreamSyncClient::RemoveStream(uint32_t id) {
  auto it = m_mapRecords.find(id);
  if (it == m_mapRecords.end()) return;
  m_pManager->RemoveStream(id);
  m_mapRecords.erase(it);
}

uint64_t StreamSyncClient::GetAdvance(uint32_t id, int64_t readPosition, float sampleRate) {
  Record& record = m_mapRecords[id];
  record.id = id;
  const uint32_t now = nowMs();
  if (!record.lastTurnMs.valid()) {
    record.lastTurnMs = now;
    return 0;
  }
  // Unsigned subtraction survives the clock's wrap: from 4294967290 to 10 is 16 ms.
  const uint32_t elapsed = now - record.lastTurnMs.get();
  record.lastTurnMs = now;
  // The pacing divides by the rate; without one nothing can be paced.
  if (!(sampleRate > 0.0f)) return 0;

  const float expectedSamples = static_cast<float>(elapsed) * 0.001f * sampleRate;
  const uint64_t expected = expectedSamples > 0.0f ? static_cast<uint64_t>(std::floor(expectedSamples + 0.5f)) : 0;
  const float backlog =
      static_cast<float>((m_pManager->GetBufferedLength() - static_cast<int64_t>(expected)) - readPosition);
  const float expectedF = static_cast<float>(expected);
  if (backlog < 0.0f) return 0;
  // Under a tenth of a second of backlog the pace falls linearly to one fifth: at 48000, a backlog
  // of 2400 turns 480 expected samples into about 288.
  if (backlog <= 0.1f * sampleRate) {
    const float slowed = 0.2f * expectedF + 0.8f * expectedF * backlog / (0.1f * sampleRate);
    return static_cast<uint64_t>(slowed);
  }
  if (backlog > 1.5f * sampleRate) return static_cast<uint64_t>(expectedF + backlog);
  return expected;
}

void StreamSyncClient::Consume(uint32_t count) {
  // The manager moves first, so a callback that queries it finds the front already advanced.
  m_pManager->Consume(static_cast<int64_t>(count));
  for (auto& entry : m_mapRecords) entry.second.consumed(count);
}

}  // namespace StreamSync
