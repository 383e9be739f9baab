#include "BufferStream.h"

#include <climits>
#include <cstring>
#include <new>

#include "SyncEvent.h"

BufferStream::BufferStream(int capacity) {
  pthread_mutex_init(&m_lock, nullptr);
  pthread_mutex_init(&m_dataLock, nullptr);
  m_nCapacity = capacity > 0 ? capacity : 1024;
  m_pBuffer = new (std::nothrow) unsigned char[size_t(m_nCapacity)];
  if (!m_pBuffer) m_nCapacity = 0;
}

BufferStream::~BufferStream() {
  delete[] m_pBuffer;
  pthread_mutex_destroy(&m_dataLock);
  pthread_mutex_destroy(&m_lock);
}

int BufferStream::PutData(const unsigned char* data, int count) {
  if (count <= 0 || !data) return 0;
  CSingleLock lock(&m_lock);
  if (m_nCapacity - m_nValidSize < count) {
    const long long grown = 3LL * m_nCapacity + 2LL * count + 1024;
    if (grown > INT_MAX) return 0;
    auto* storage = new (std::nothrow) unsigned char[size_t(grown)];
    if (!storage) return 0;
    // The stored bytes move, in reading order, to the start.
    const int tail = m_nCapacity - m_nReadPos;
    if (m_nValidSize <= tail) {
      if (m_nValidSize > 0) memcpy(storage, m_pBuffer + m_nReadPos, size_t(m_nValidSize));
    } else {
      memcpy(storage, m_pBuffer + m_nReadPos, size_t(tail));
      memcpy(storage + tail, m_pBuffer, size_t(m_nValidSize - tail));
    }
    delete[] m_pBuffer;
    m_pBuffer = storage;
    m_nCapacity = int(grown);
    m_nReadPos = 0;
    m_nWritePos = m_nValidSize;
  }
  int pos = m_nWritePos == m_nCapacity ? 0 : m_nWritePos;
  const int first = count < m_nCapacity - pos ? count : m_nCapacity - pos;
  memcpy(m_pBuffer + pos, data, size_t(first));
  if (first < count) {
    memcpy(m_pBuffer, data + first, size_t(count - first));
    m_nWritePos = count - first;
  } else {
    m_nWritePos = pos + first;  // may stand at the capacity
  }
  m_nValidSize += count;
  return count;
}

int BufferStream::GetData(unsigned char* out, int count, unsigned allOrNothing) {
  if (count <= 0 || !out) return 0;
  CSingleLock lock(&m_lock);
  if (m_nValidSize < count) {
    if (allOrNothing) return 0;
    count = m_nValidSize;
  }
  if (count == 0) return 0;
  const bool unwrapped = m_nReadPos < m_nWritePos;
  int pos = m_nReadPos == m_nCapacity ? 0 : m_nReadPos;
  const int first = count < m_nCapacity - pos ? count : m_nCapacity - pos;
  memcpy(out, m_pBuffer + pos, size_t(first));
  if (first < count) {
    memcpy(out + first, m_pBuffer, size_t(count - first));
    m_nReadPos = count - first;
  } else {
    m_nReadPos = pos + first;
    if (m_nReadPos == m_nCapacity) {
      m_nReadPos = 0;
      if (unwrapped) m_nWritePos = 0;
    }
  }
  m_nValidSize -= count;
  return count;
}

int BufferStream::GetValidSize() const {
  CSingleLock lock(&m_lock);
  return m_nValidSize;
}

int BufferStream::Capacity() const {
  CSingleLock lock(&m_lock);
  return m_nCapacity;
}

void BufferStream::Reset() {
  CSingleLock lock(&m_lock);
  m_nValidSize = 0;
  m_nReadPos = 0;
  m_nWritePos = 0;
}

int BufferStream::LockData(int count, unsigned char** first, int* firstCount,
                           unsigned char** second, int* secondCount, unsigned allOrNothing) {
  if (count < 0 || !first || !firstCount || !second || !secondCount) return 0;
  pthread_mutex_lock(&m_dataLock);
  CSingleLock lock(&m_lock);
  if (m_nValidSize < count) {
    if (allOrNothing) {
      pthread_mutex_unlock(&m_dataLock);
      return 0;
    }
    count = m_nValidSize;
  }
  const int pos = m_nReadPos == m_nCapacity ? 0 : m_nReadPos;
  const int toEnd = m_nCapacity - pos;
  *first = m_pBuffer + pos;
  *firstCount = count < toEnd ? count : toEnd;
  if (*firstCount < count) {
    *second = m_pBuffer;
    *secondCount = count - *firstCount;
  } else {
    *second = nullptr;
    *secondCount = 0;
  }
  return 1;
}

int BufferStream::UnlockData(unsigned char*, int firstCount, unsigned char* second,
                             int secondCount) {
  {
    CSingleLock lock(&m_lock);
    if (!second || secondCount <= 0) {
      const bool unwrapped = m_nReadPos < m_nWritePos;
      int pos = m_nReadPos == m_nCapacity ? 0 : m_nReadPos;
      m_nReadPos = pos + firstCount;
      if (m_nReadPos >= m_nCapacity) {
        m_nReadPos = 0;
        if (unwrapped || m_nWritePos == m_nCapacity) m_nWritePos = 0;
      }
      m_nValidSize -= firstCount;
    } else {
      m_nReadPos = secondCount;
      m_nValidSize -= firstCount + secondCount;
      if (m_nReadPos == m_nWritePos && m_nValidSize == 0) {
        m_nReadPos = 0;
        m_nWritePos = 0;
      }
    }
  }
  pthread_mutex_unlock(&m_dataLock);
  return 1;
}
