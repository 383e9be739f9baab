#include "MemoryStreamReader.h"

#include <algorithm>
#include <cstring>

namespace mvtest {

MemoryStreamReader::MemoryStreamReader(std::vector<uint8_t> data, int64_t virtualLength, std::wstring name)
    : m_data(std::move(data)),
      m_length(virtualLength >= 0 ? virtualLength : int64_t(m_data.size())),
      m_name(std::move(name)) {
  m_reader.hStream = this;
  m_reader.Read = Read;
  m_reader.Seek = Seek;
  m_reader.GetPos = GetPos;
  m_reader.GetLength = GetLength;
  m_reader.GetFileName = GetFileName;
  m_reader.EnableMultiThread = EnableMultiThread;
}

int MemoryStreamReader::Read(void* handle, unsigned char* buffer, unsigned long count) {
  auto* self = static_cast<MemoryStreamReader*>(handle);
  if (self->m_data.empty() || self->m_pos >= self->m_length) return 0;
  const int64_t n = std::min<int64_t>(int64_t(count), self->m_length - self->m_pos);
  for (int64_t i = 0; i < n;) {
    const size_t at = size_t((self->m_pos + i) % int64_t(self->m_data.size()));
    const size_t chunk = std::min<size_t>(size_t(n - i), self->m_data.size() - at);
    memcpy(buffer + i, self->m_data.data() + at, chunk);
    i += int64_t(chunk);
  }
  self->m_pos += n;
  self->m_bytesRead += n;
  return int(n);
}

int MemoryStreamReader::Seek(void* handle, long long offset, int origin) {
  auto* self = static_cast<MemoryStreamReader*>(handle);
  const int64_t base = origin == 0 ? 0 : origin == 1 ? self->m_pos : self->m_length;
  if (base + offset < 0) return -1;
  self->m_pos = base + offset;
  return 0;
}

long long MemoryStreamReader::GetPos(void* handle) { return static_cast<MemoryStreamReader*>(handle)->m_pos; }
long long MemoryStreamReader::GetLength(void* handle) {
  return static_cast<MemoryStreamReader*>(handle)->m_length;
}
const wchar_t* MemoryStreamReader::GetFileName(void* handle) {
  return static_cast<MemoryStreamReader*>(handle)->m_name.c_str();
}
int MemoryStreamReader::EnableMultiThread(void* handle, unsigned enable) {
  auto* self = static_cast<MemoryStreamReader*>(handle);
  const int previous = self->m_readAhead;
  self->m_readAhead = enable ? 1 : 0;
  return previous;
}

}  // namespace mvtest
