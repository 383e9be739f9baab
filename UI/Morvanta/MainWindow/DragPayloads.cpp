#include "DragPayloads.h"

#include <QDataStream>
#include <QIODevice>
#include <QRandomGenerator>

#include <unordered_map>

const char kLibraryMime[] = "video/x-video-file-data";
const char kSwapMime[] = "image/x-table-swap";

namespace {

constexpr int kKeyBytes = 16;
// More serials than this in one payload cannot come from a real selection.
constexpr qint32 kMaxSerials = 1 << 20;

std::unordered_map<uint64_t, VIDEOFILE_DATA*>& Records() {
  static std::unordered_map<uint64_t, VIDEOFILE_DATA*> records;
  return records;
}

bool ReadKey(QDataStream& in) {
  QByteArray key(kKeyBytes, '\0');
  if (in.readRawData(key.data(), kKeyBytes) != kKeyBytes) return false;
  return key == ProcessDragKey();
}

}  // namespace

const QByteArray& ProcessDragKey() {
  static const QByteArray key = [] {
    QByteArray bytes(kKeyBytes, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), kKeyBytes / 4);
    return bytes;
  }();
  return key;
}

uint64_t NextDragSerial() {
  static uint64_t serial = 0;
  return ++serial;
}

QByteArray MakeLibraryPayload(const QVector<uint64_t>& serials) {
  QByteArray data;
  QDataStream out(&data, QIODevice::WriteOnly);
  out.writeRawData(ProcessDragKey().constData(), kKeyBytes);
  out << qint32(serials.size());
  for (uint64_t s : serials) out << quint64(s);
  return data;
}

bool ReadLibraryPayload(const QByteArray& data, QVector<uint64_t>* serials) {
  QDataStream in(data);
  if (!ReadKey(in)) return false;
  qint32 count = 0;
  in >> count;
  if (in.status() != QDataStream::Ok || count < 0 || count > kMaxSerials) return false;
  serials->clear();
  for (qint32 i = 0; i < count; ++i) {
    quint64 s = 0;
    in >> s;
    if (in.status() != QDataStream::Ok) return false;
    serials->append(s);
  }
  return true;
}

QByteArray MakeSwapPayload(uint64_t strip, int count, int first) {
  QByteArray data;
  QDataStream out(&data, QIODevice::WriteOnly);
  out.writeRawData(ProcessDragKey().constData(), kKeyBytes);
  out << quint64(strip) << qint32(count) << qint32(first);
  return data;
}

bool ReadSwapPayload(const QByteArray& data, uint64_t* strip, int* count, int* first) {
  QDataStream in(data);
  if (!ReadKey(in)) return false;
  quint64 s = 0;
  qint32 n = 0, f = 0;
  in >> s >> n >> f;
  if (in.status() != QDataStream::Ok) return false;
  *strip = s;
  *count = n;
  *first = f;
  return true;
}

void RegisterLibraryRecord(uint64_t serial, VIDEOFILE_DATA* record) { Records()[serial] = record; }
void UnregisterLibraryRecord(uint64_t serial) { Records().erase(serial); }

VIDEOFILE_DATA* FindLibraryRecord(uint64_t serial) {
  auto it = Records().find(serial);
  return it == Records().end() ? nullptr : it->second;
}
