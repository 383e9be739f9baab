#include <climits>

#include "FileEx.h"
#include "LogClient.h"

FileExThread::FileExThread() {
  pthread_mutex_init(&m_fileLock, nullptr);
  m_hWakeEvent = &m_roomEvent;
}

FileExThread::~FileExThread() {
  FileExThread::Close();
  m_hWakeEvent = nullptr;  // the events go before the thread part
  pthread_mutex_destroy(&m_fileLock);
}

int FileExThread::Open(const wchar_t* name, const char* mode) {
  if (!FileEx::Open(name, mode)) return 0;  // closes first, thread included
  m_pReadBuf.reset(new unsigned char[kReadBlock]);
  m_nPos = 0;
  return 1;
}

void FileExThread::Close() {
  Stop();
  m_bReadAhead = false;
  FileEx::Close();
  m_stream.Reset();
  m_pReadBuf.reset();
  m_nPos = 0;
  m_bAtEnd = false;
  m_bReadError = false;
}

int FileExThread::Read(void* buffer, unsigned long count) {
  if (!buffer) return 0;
  int got = 0;
  if (m_bReadAhead) {
    got = ReadAhead(static_cast<unsigned char*>(buffer), count);
  } else {
    got = FileEx::Read(buffer, count);
  }
  m_nPos += got;
  return got;
}

int FileExThread::ReadAhead(unsigned char* out, unsigned long count) {
  const int total = count > static_cast<unsigned long>(INT_MAX) ? INT_MAX : int(count);
  const int chunk = total < kReadChunk ? total : kReadChunk;
  int got = 0;
  for (;;) {
    const int want = chunk < total - got ? chunk : total - got;
    if (want <= 0) break;
    // The end flag is raised only after the last block is in the ring (and
    // on a read error or a stopped thread). The read-ahead sets the data
    // event at the end and once `want` bytes are in (not for every block),
    // so this wait always ends.
    m_nWanted = want;
    while (m_stream.GetValidSize() < want && !m_bAtEnd.load()) m_dataEvent.Wait(WAIT_INFINITE);
    m_nWanted = 0;
    got += m_stream.GetData(out + got, want, 0);
    m_roomEvent.SetEvent();
    if (m_bAtEnd.load()) break;
  }
  if (got == 0 && m_bReadError.load()) Log(L"ThreadIO::Read failed: the read-ahead met a read error");
  return got;
}

long long FileExThread::GetLength() {
  CSingleLock lock(&m_fileLock);
  return FileEx::GetLength();
}

bool FileExThread::DropBuffered(long long count) {
  unsigned char* first = nullptr;
  unsigned char* second = nullptr;
  int firstCount = 0;
  int secondCount = 0;
  if (!m_stream.LockData(int(count), &first, &firstCount, &second, &secondCount, 1)) return false;
  m_stream.UnlockData(first, firstCount, second, secondCount);
  return true;
}

int FileExThread::Seek(long long offset, int origin) {
  CSingleLock lock(&m_fileLock);
  if (!m_fp) return -1;
  if (!m_bReadAhead) {
    // A failed seek leaves the position as it was.
    if (fseeko(m_fp, off_t(offset), origin) != 0) return -1;
    m_nPos = ftello(m_fp);
    m_stream.Reset();
    return 0;
  }
  long long base = 0;
  if (origin == SEEK_CUR) {
    base = m_nPos;
  } else if (origin != SEEK_SET) {
    base = FileEx::GetLength();  // the lock is already held
  }
  long long target = 0;
  if (__builtin_add_overflow(base, offset, &target) || target < 0) return -1;
  if (target == m_nPos) return 0;
  const long long ahead = target - m_nPos;
  if (ahead > 0 && ahead <= m_stream.GetValidSize()) {
    // Within the buffered bytes: drop them, the file stays where it is.
    if (!DropBuffered(ahead)) return -1;
    m_nPos = target;
    m_roomEvent.SetEvent();
    return 0;
  }
  if (fseeko(m_fp, off_t(target), SEEK_SET) != 0) return -1;
  m_nPos = ftello(m_fp);
  m_stream.Reset();
  // A read error stays: the read-ahead that met it has ended.
  if (!m_bReadError.load()) m_bAtEnd = false;
  m_roomEvent.SetEvent();  // the read-ahead may wait at the old end
  return 0;
}

long long FileExThread::GetPos() { return m_fp ? m_nPos : -1; }

int FileExThread::EnableMultiThread(unsigned enable) {
  const int previous = m_bReadAhead ? 1 : 0;
  if (enable) {
    if (m_bReadAhead) return previous;
    m_stream.Reset();
    m_bAtEnd = false;
    m_bReadError = false;
    m_bReadAhead = true;
    if (!Start()) {
      m_bReadAhead = false;
      Log(L"ThreadIO::Start failed.");
      return previous;
    }
    Log(L"ThreadIO::Start...");
    return previous;
  }
  Log(L"ThreadIO::Stop.");
  Stop();
  m_bReadAhead = false;
  m_stream.Reset();
  m_bAtEnd = false;
  m_bReadError = false;
  // Plain reading goes on at the logical position.
  if (m_fp) fseeko(m_fp, off_t(m_nPos), SEEK_SET);
  return previous;
}

int FileExThread::svc() {
  Log(L"ThreadIO::svc ...");
  for (;;) {
    if (!m_hStopEvent || m_hStopEvent->Wait(0) == 0) break;
    if (m_stream.GetValidSize() > kRingHigh || m_bAtEnd.load()) {
      // A read, a seek or Abort sets it after changing what was looked at.
      m_roomEvent.Wait(WAIT_INFINITE);
      continue;
    }
    bool idle = false;
    {
      // The block goes into the ring under the file lock, so that a seek's
      // reset can never be followed by bytes from before it.
      CSingleLock lock(&m_fileLock);
      if (!m_fp || !m_pReadBuf) {
        idle = true;
      } else {
        const size_t n = fread(m_pReadBuf.get(), 1, kReadBlock, m_fp);
        if (n > 0) m_stream.PutData(m_pReadBuf.get(), int(n));
        if (n < size_t(kReadBlock)) {
          if (ferror(m_fp)) {
            m_bReadError = true;
            m_bAtEnd = true;
            m_dataEvent.SetEvent();
            Log(L"ThreadIO::svc read error, read-ahead ends.");
            return 0;
          }
          if (feof(m_fp)) m_bAtEnd = true;  // after the last PutData
        }
        idle = n == 0 && !m_bAtEnd.load();
        const int wanted = m_nWanted.load();
        if (m_bAtEnd.load() || (wanted > 0 && m_stream.GetValidSize() >= wanted))
          m_dataEvent.SetEvent();
      }
    }
    // Nothing read and no end seen: look again shortly, or at once when
    // a seek or Abort sets the room event.
    if (idle) m_roomEvent.Wait(1);
  }
  // A reader waiting on the ring must not wait for a thread that is gone.
  m_bAtEnd = true;
  m_dataEvent.SetEvent();
  return 0;
}
