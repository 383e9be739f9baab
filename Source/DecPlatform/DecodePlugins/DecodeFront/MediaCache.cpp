// The media-information cache. The "CheckCache ...(" line of the pruning is
// the system's own and goes to standard output through FixedOutput.h.
#include "MediaCache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "CacheRecord.h"
#include "FixedOutput.h"
#include "LogClient.h"
#include "PortUtils.h"
#include "ReplaceFile.h"

namespace {

// A cache file larger than this is not ours.
constexpr int64_t kMaxCacheFileBytes = 16 << 20;
// Bytes of the media file's name kept in a cache file name.
constexpr size_t kMaxNameBytes = 100;
// A relative path, so file_exist looks for it in the current working directory. While it exists,
// CachedMediaInfo probes directly and neither reads nor writes the cache.
const char kDisableFile[] = "disable_media_cache";

std::string ToUtf8(const wchar_t* text) {
  if (!text) return std::string();
  const size_t len = wcslen(text);
  // Leaves room for four UTF-8 bytes per wide character plus the terminator.
  std::vector<char> out(len * 4 + 1);
  WtoUTF8(text, -1, out.data(), int(out.size()), 0);
  return std::string(out.data());
}

std::wstring ToWide(const std::string& text) {
  // One wide character per UTF-8 byte plus the terminator is enough, since every character takes
  // at least one byte.
  std::vector<wchar_t> out(text.size() + 1);
  UTF8toW(text.c_str(), -1, out.data(), int(out.size()), 0);
  return std::wstring(out.data());
}

// The last "/" or "\\", npos when there is neither.
size_t LastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

// FNV-1a over the bytes: each byte is xored in, then the hash is multiplied. Cache names use it to
// tell apart equal file names in different folders.
uint64_t Fnv1a(const std::string& text) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

// Cuts UTF-8 text to at most n bytes without splitting a character.
std::string CutUtf8(const std::string& text, size_t n) {
  if (text.size() <= n) return text;
  size_t end = n;
  while (end > 0 && (uint8_t(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// Owns a descriptor and closes it when the scope ends; -1 means none. Copying is deleted so no
// descriptor is closed twice.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

// Reads exactly size bytes and retries reads interrupted by a signal. A read error or an early end
// of file (read returning 0) gives false.
bool ReadAll(int fd, std::vector<uint8_t>& out, size_t size) {
  out.resize(size);
  size_t got = 0;
  while (got < size) {
    const ssize_t n = read(fd, out.data() + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += size_t(n);
  }
  return true;
}

// Numbers temporary names within the process; the pid in the name separates processes.
std::atomic<unsigned> g_tempCounter{0};
// Set by the first foreign-folder report, so that report is logged only once per process.
std::atomic<bool> g_foreignLogged{false};

}  // namespace

bool GetFileStamp(const std::string& path, FileStamp* stamp) {
  struct stat st;
  // Only regular files get a stamp; folders, missing paths and an empty path give false.
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  stamp->mtime = int64_t(st.st_mtime);
  stamp->size = int64_t(st.st_size);
  return true;
}

std::string TempFolder() {
  const char* env = getenv("TMPDIR");
  std::string dir = env && env[0] ? env : "/tmp";
  // Only trailing slashes go: "/tmp" must not become "/".
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

std::string CacheFolder() {
  const std::string temp = TempFolder();
  // When the temporary folder is "/", the result is "/.MediaCaches" rather than "//.MediaCaches".
  return (temp == "/" ? std::string() : temp) + "/.MediaCaches";
}

int OpenCacheFolder(bool logged) {
  const std::string temp = TempFolder();
  mkdir(temp.c_str(), 0700);  // the user's temporary folder, when it is missing
  const std::string dir = CacheFolder();
  // EEXIST is accepted here because the open and fstat below check whether the existing entry is a
  // folder this user owns.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return -1;
  // O_NOFOLLOW and O_DIRECTORY make the open fail on a symbolic link or a non-folder planted at
  // this name.
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  // A folder owned by another user is refused even when it opens.
  if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
    close(fd);
    if (logged && !g_foreignLogged.exchange(true))
      LogEx(L"Media cache folder \"%s\" is not the user's own: no cache.", dir.c_str());
    return -1;
  }
  // Removes any group or other permission bits, restoring mode 0700.
  if ((st.st_mode & 077) != 0) fchmod(fd, 0700);
  return fd;
}

std::string CacheFileName(const std::string& mediaPath, const FileStamp& stamp) {
  const size_t sep = LastSeparator(mediaPath);
  std::string folder = sep == std::string::npos ? std::string() : mediaPath.substr(0, sep);
  std::string base = sep == std::string::npos ? mediaPath : mediaPath.substr(sep + 1);
  // A relative path is placed under the working directory, so the folder hash is taken over an
  // absolute folder.
  if (mediaPath.empty() || mediaPath[0] != '/') {
    char cwd[4096];
    const std::string here = getcwd(cwd, sizeof(cwd)) ? cwd : "";
    folder = folder.empty() ? here : here + "/" + folder;
  }
  base = CutUtf8(base, kMaxNameBytes);
  // Colons become underscores: "a:b.mpg" begins its cache name as "a_b.mpg_".
  std::replace(base.begin(), base.end(), ':', '_');
  char tail[96];
  // Example: base "x.vob", folder hash h, mtime 1700000000 and size 4096 give "x.vob_" followed by
  // h as 16 hex digits, then "_1700000000_4096.cache".
  snprintf(tail, sizeof(tail), "_%016llx_%llu_%llu.cache", (unsigned long long)Fnv1a(folder),
           (unsigned long long)stamp.mtime, (unsigned long long)stamp.size);
  return base + tail;
}

MEDIA_FILE_INFO* ReadCacheInfo(const wchar_t* path, uint32_t libFourCC) {
  const std::string media = ToUtf8(path);
  FileStamp stamp;
  // Empty or unstattable media files are never looked up. The stamp is part of the cache name, so
  // a changed file misses.
  if (!GetFileStamp(media, &stamp) || stamp.size == 0) return nullptr;
  Fd dir(OpenCacheFolder());
  if (dir.fd < 0) return nullptr;
  Fd file(openat(dir.fd, CacheFileName(media, stamp).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (file.fd < 0) return nullptr;
  struct stat st;
  // Only a regular file no larger than kMaxCacheFileBytes is read; anything else counts as a miss.
  if (fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxCacheFileBytes) return nullptr;
  std::vector<uint8_t> bytes;
  if (!ReadAll(file.fd, bytes, size_t(st.st_size))) return nullptr;
  // The parser checks the format and, when libFourCC is non-zero, whether the entry belongs to
  // that library.
  return ParseCacheFile(bytes.data(), bytes.size(), libFourCC);
}

int WriteCacheInfo(const std::string& mediaPath, const FileStamp& stamp, const MEDIA_FILE_INFO* info) {
  if (!info) return 0;
  Fd dir(OpenCacheFolder());
  if (dir.fd < 0) return 0;
  const std::string name = CacheFileName(mediaPath, stamp);
  // The leading dot and the ".tmp" ending keep a half-written file out of the pruning, which only
  // looks at names ending in ".cache".
  const std::string temp = "." + name + "." + std::to_string(getpid()) + "." +
                           std::to_string(g_tempCounter.fetch_add(1)) + ".tmp";
  const std::vector<uint8_t> bytes = BuildCacheFile(info);
  // O_EXCL together with O_NOFOLLOW refuses any file or link already at the temporary name.
  const int fd = openat(dir.fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return 0;
  bool ok = WriteAllBytes(fd, bytes.data(), bytes.size());
  // The result of close counts as well; the rename below runs only when both the write and the
  // close succeeded.
  ok = close(fd) == 0 && ok;
  // Readers meet either the old file or the whole new one.
  if (ok) ok = renameat(dir.fd, temp.c_str(), dir.fd, name.c_str()) == 0;
  // After a failed write or rename, the temporary file is removed so none is left behind.
  if (!ok) unlinkat(dir.fd, temp.c_str(), 0);
  return ok ? 1 : 0;
}

int WriteCacheInfo(const wchar_t* path, const MEDIA_FILE_INFO* info) {
  const std::string media = ToUtf8(path);
  FileStamp stamp;
  if (!info || !GetFileStamp(media, &stamp)) return 0;
  return WriteCacheInfo(media, stamp, info);
}

void CheckCache(bool logged) {
  const std::string folder = CacheFolder();
  Fd dir(OpenCacheFolder(logged));
  // fdopendir takes over the descriptor it is given, and closedir closes it. It therefore gets a
  // duplicate, and dir.fd stays open for fstatat and unlinkat.
  DIR* listing = dir.fd >= 0 ? fdopendir(dup(dir.fd)) : nullptr;
  if (!listing) {
    if (logged) LogEx(L"Failed to CheckCache opendirw(\"%s\")", folder.c_str());
    return;
  }
  if (logged) LogEx(L"CheckCache ...(\"%s\")", folder.c_str());
  PrintFixedOut("CheckCache ...(\"%s\"\r\n", folder.c_str());

  struct Item {
    struct timespec atime;
    std::string name;
  };
  std::vector<Item> items;
  while (const dirent* e = readdir(listing)) {
    const char* dot = strrchr(e->d_name, '.');
    // Only names ending in ".cache" count; temporary files and anything else in the folder are
    // left alone.
    if (!dot || strcmp(dot + 1, "cache") != 0) continue;
    // DT_UNKNOWN entries are kept here and settled by fstatat, which does not follow links.
    if (e->d_type != DT_REG && e->d_type != DT_UNKNOWN) continue;
    struct stat st;
    if (fstatat(dir.fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    items.push_back({st.st_atim, e->d_name});
  }
  closedir(listing);
  // While there are at most kCacheKeep cache files, nothing is sorted or deleted.
  if (items.size() <= kCacheKeep) return;
  // Every file counts, equal access times too; the oldest go first.
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    if (a.atime.tv_sec != b.atime.tv_sec) return a.atime.tv_sec < b.atime.tv_sec;
    if (a.atime.tv_nsec != b.atime.tv_nsec) return a.atime.tv_nsec < b.atime.tv_nsec;
    // Names break ties, so the order, and therefore which files are deleted, is fixed.
    return a.name < b.name;
  });
  // Deletes the first items.size() - kCacheKeep entries. With 2003 files, indexes 0 to 2 go.
  for (size_t i = 0; i + kCacheKeep < items.size(); ++i) unlinkat(dir.fd, items[i].name.c_str(), 0);
}

int file_exist(const char* path) {
  struct stat st;
  // A null path, a missing path or a non-regular file gives 0.
  return path && stat(path, &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
}

namespace {
int CopyOut(const std::string& text, wchar_t* buffer, int capacity) {
  if (!buffer || capacity <= 0) return 0;
  const std::wstring wide = ToWide(text);
  // A buffer that is too small gets an empty string and 0. Otherwise the return is the length
  // without the terminator.
  if (wide.size() + 1 > size_t(capacity)) {
    buffer[0] = 0;
    return 0;
  }
  wmemcpy(buffer, wide.c_str(), wide.size() + 1);
  return int(wide.size());
}

int64_t StatTime(const wchar_t* path, long long* size, bool access) {
  struct stat st;
  const std::string p = ToUtf8(path);
  // An empty or unstattable path gives 0, and sets *size to 0 when size is given.
  if (p.empty() || stat(p.c_str(), &st) != 0) {
    if (size) *size = 0;
    return 0;
  }
  if (size) *size = (long long)st.st_size;
  return int64_t(access ? st.st_atime : st.st_mtime);
}
}  // namespace

int sysGetTempPath(wchar_t* buffer, int capacity) { return CopyOut(TempFolder(), buffer, capacity); }

int sysGetCachePath(wchar_t* buffer, int capacity) {
  // The folder is opened only so that it is created before its path is handed out.
  Fd dir(OpenCacheFolder());
  return CopyOut(CacheFolder(), buffer, capacity);
}

int sysGetCachePathA(char* buffer, int capacity) {
  if (!buffer || capacity <= 0) return 0;
  // Opened for the same reason as in sysGetCachePath: the folder is created before its path is
  // copied out.
  Fd dir(OpenCacheFolder());
  const std::string folder = CacheFolder();
  if (folder.size() + 1 > size_t(capacity)) {
    buffer[0] = 0;
    return 0;
  }
  memcpy(buffer, folder.c_str(), folder.size() + 1);
  return int(folder.size());
}

int64_t GetFileLastModifyTime(const wchar_t* path, long long* size) { return StatTime(path, size, false); }
int64_t GetFileLastAccessTime(const wchar_t* path, long long* size) { return StatTime(path, size, true); }
void SetFileAccessTime(const wchar_t* /*path*/, int64_t /*time*/) {}

MEDIA_FILE_INFO* CachedMediaInfo(const wchar_t* path, uint32_t libFourCC, MediaProbe probe) {
  if (!path || !probe) return nullptr;
  if (file_exist(kDisableFile)) return probe(path, libFourCC);
  // A hit is returned as parsed; nothing is probed or rewritten.
  if (MEDIA_FILE_INFO* hit = ReadCacheInfo(path, libFourCC)) return hit;
  // The version is taken before probing: a file that changes meanwhile is
  // not cached under its new name with its old description.
  const std::string media = ToUtf8(path);
  FileStamp stamp;
  // An empty or unstattable file is still probed, but its record is never written to the cache.
  const bool cacheable = GetFileStamp(media, &stamp) && stamp.size > 0;
  MEDIA_FILE_INFO* fresh = probe(path, libFourCC);
  if (fresh && cacheable) WriteCacheInfo(media, stamp, fresh);
  return fresh;
}

void ClearCachePattern() {
  // Deliberately deletes nothing; the pattern is all it ever built.
  const std::string pattern = CacheFolder() + "/*.cache";
  (void)pattern;
}
