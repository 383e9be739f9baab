/*
 * Reads and writes the byte blobs of the canvas and its items, and their frame records, under the
 * XML nodes the callers pass. Every blob stream is set up by PrepareBlobStream so that writer and
 * reader agree. ReadParamBlob insists the decoded bytes match "count" exactly, and ReadBlobBrush
 * checks a gradient's stop count against the bytes left before Qt reads it.
 */
#include "ItemBlob.h"

#include <QtEndian>
#include <cmath>
#include <vector>

#include "LogClient.h"
#include "XmlValues.h"

void PrepareBlobStream(QDataStream& stream) {
  // Both ends must use these settings; a stream with another version or byte order misreads the
  // fields.
  stream.setVersion(QDataStream::Qt_4_6);
  stream.setByteOrder(QDataStream::BigEndian);
  stream.setFloatingPointPrecision(QDataStream::DoublePrecision);
}

void ReadBlobBrush(QDataStream& stream, QBrush& brush) {
  // style, colour, then for a gradient its type, spread, coordinate and
  // interpolation modes and the number of stops; a stop is a double and a
  // colour
  constexpr int kColorBytes = 11;
  // 28 bytes of head; the stop count is the next 4 bytes, so 32 are peeked without being consumed.
  constexpr int kHeadBytes = 1 + kColorBytes + 4 * 4;
  constexpr qint64 kStopBytes = 8 + kColorBytes;
  QIODevice* device = stream.device();
  if (device && stream.status() == QDataStream::Ok) {
    const QByteArray head = device->peek(kHeadBytes + 4);
    const int style = head.isEmpty() ? -1 : uint8_t(head[0]);
    if ((style == Qt::LinearGradientPattern || style == Qt::RadialGradientPattern ||
         style == Qt::ConicalGradientPattern) &&
        head.size() == kHeadBytes + 4) {
      const qint64 stops = qint64(qFromBigEndian<quint32>(head.constData() + kHeadBytes));
      // Example: a count of 1000 needs 19000 bytes, so with 500 left after the peeked 32 the
      // status turns corrupt and no brush is read. Other styles, or a head shorter than 32 bytes,
      // go straight to the normal read.
      if (stops * kStopBytes > device->bytesAvailable() - head.size()) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return;
      }
    }
  }
  stream >> brush;
}

void WriteParamBlob(void* writer, void** node, const QByteArray& blob) {
  void** p = XMLAddNode(writer, node, L"Paramters");
  if (!p) return;
  XMLAddElementValue(writer, p, L"count", int(blob.size()));
  XMLAddElementValue(writer, p, L"data", blob.constData(), int(blob.size()));
  XMLMakerReleaseNode(writer, &p);
}

bool ReadParamBlob(void* reader, void** node, QByteArray& blob, const wchar_t* what) {
  // Cleared first, so every false return leaves an empty blob.
  blob.clear();
  void** p = node ? XMLGetNode(reader, node, L"Paramters", 0) : nullptr;
  if (!p) {
    LogEx(L"%ls: no Paramters.", what);
    return false;
  }
  unsigned count = 0;
  std::vector<uint8_t> bytes;
  const bool counted = XMLGetElementValue(reader, p, L"count", &count) != 0;
  // never more than the Base64 text holds, whatever `count` claims
  const bool found = counted && XMLGetElementBytes(reader, p, L"data", count, bytes) != 0;
  XMLParserReleaseNode(reader, &p);
  // A count of 0 fails too. Example: a count of 100 with text giving 60 bytes logs "60 of 100" and
  // returns false.
  if (!found || count == 0 || bytes.size() != count) {
    LogEx(L"%ls: %u of %u bytes of data.", what, unsigned(bytes.size()), count);
    return false;
  }
  blob = QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
  return true;
}

bool IsUsableRect(const QRectF& rect) {
  return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width()) &&
         std::isfinite(rect.height()) && rect.width() > 0 && rect.height() > 0;
}

bool ReadFrameRecord(void* reader, void** node, std::unique_ptr<MENUFRAME_DATA>& out) {
  out.reset();
  void** user = XMLGetNode(reader, node, L"UserData", 0);
  if (!user) return true;
  std::vector<uint8_t> bytes;
  // Asking for one byte more than a record lets an oversized record show up as the wrong length
  // instead of being cut to fit.
  XMLGetElementBytes(reader, user, L"data", kMenuFrameDataBytes + 1, bytes);
  XMLParserReleaseNode(reader, &user);
  if (bytes.size() != size_t(kMenuFrameDataBytes)) {
    LogEx(L"Menu item: a frame record of %u bytes.", unsigned(bytes.size()));
    return false;
  }
  out = std::make_unique<MENUFRAME_DATA>(GetMenuFrameData(bytes.data()));
  return true;
}

void WriteFrameRecord(void* writer, void** node, const MENUFRAME_DATA* data) {
  if (!data) return;
  void** user = XMLAddNode(writer, node, L"UserData");
  uint8_t bytes[kMenuFrameDataBytes];
  PutMenuFrameData(bytes, *data);
  XMLAddElementValue(writer, user, L"data", bytes, kMenuFrameDataBytes);
  XMLMakerReleaseNode(writer, &user);
}

void WriteItemData(void* writer, void** parent, const wchar_t* section, const QByteArray& blob,
                   const MENUFRAME_DATA* record) {
  void** node = XMLAddNode(writer, parent, section);
  if (!node) return;
  WriteParamBlob(writer, node, blob);
  WriteFrameRecord(writer, node, record);
  XMLMakerReleaseNode(writer, &node);
}

bool ReadItemData(void* reader, void** parent, const wchar_t* section, const wchar_t* what, QByteArray& blob,
                  std::unique_ptr<MENUFRAME_DATA>& record) {
  void** node = XMLGetNode(reader, parent, section, 0);
  if (!node) {
    LogEx(L"%ls: no %ls.", what, section);
    return false;
  }
  // The record is read only after the blob succeeds, so when the blob fails, `record` keeps what
  // it held.
  const bool read = ReadParamBlob(reader, node, blob, what) && ReadFrameRecord(reader, node, record);
  XMLParserReleaseNode(reader, &node);
  return read;
}
