#pragma once
// The byte blobs of the canvas and its items: a Qt data stream (Qt 4.6
// format, big-endian, doubles) kept as "Paramters" with its length in
// "count" and its bytes in Base64 under "data".
#include <QBrush>
#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QRectF>
#include <memory>

#include "MenuItemTypes.h"

void PrepareBlobStream(QDataStream& stream);

// The bytes `write(stream)` puts into such a stream.
template <class Write>
QByteArray MakeBlob(Write write) {
  QByteArray blob;
  QBuffer buffer(&blob);
  buffer.open(QIODevice::WriteOnly);
  QDataStream stream(&buffer);
  PrepareBlobStream(stream);
  write(stream);
  return blob;
}

// A brush from a stream made by PrepareBlobStream. Qt sizes a gradient's
// stop list by the count in the stream before reading a stop, so a count
// the stream cannot hold sets ReadCorruptData instead of reading.
void ReadBlobBrush(QDataStream& stream, QBrush& brush);

// Adds "Paramters" with "count" and "data" under node.
void WriteParamBlob(void* writer, void** node, const QByteArray& blob);

// The blob of the "Paramters" under node; false when it is missing or the
// text holds fewer bytes than "count" says. `what` names it in the log.
bool ReadParamBlob(void* reader, void** node, QByteArray& blob, const wchar_t* what);

// A rectangle an item or the canvas can stand on: finite, positive size.
bool IsUsableRect(const QRectF& rect);

// The "UserData" frame record under node: true with `out` set when exactly
// 20 bytes are there, true with `out` null when there is none, false for
// any other length.
bool ReadFrameRecord(void* reader, void** node, std::unique_ptr<MENUFRAME_DATA>& out);
// Adds "UserData" under node when there is a record.
void WriteFrameRecord(void* writer, void** node, const MENUFRAME_DATA* data);

// An item's sub-tree: `section` under parent with the blob and, when there
// is one, the frame record.
void WriteItemData(void* writer, void** parent, const wchar_t* section, const QByteArray& blob,
                   const MENUFRAME_DATA* record);
// Its blob and frame record; false (logged under `what`) when the section
// or its blob is missing or short, or the record is not 20 bytes.
bool ReadItemData(void* reader, void** parent, const wchar_t* section, const wchar_t* what, QByteArray& blob,
                  std::unique_ptr<MENUFRAME_DATA>& record);
