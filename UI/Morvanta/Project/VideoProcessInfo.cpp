/*
 * Saves and loads one title's edit settings under a VideoProcessInfo/Paramters node. The crop
 * rectangle is stored as a 16-byte Base64 record. The integer settings each get their own element,
 * through the one name list in VisitParams. The trim points, watermark and active rectangle go
 * into a single Qt data-stream blob, written after its byte count. Loading calls Init first, so a
 * missing node or element leaves the defaults in place, and the blob's values are copied in only
 * after the whole stream has read cleanly.
 */
#include "VideoProcessInfo.h"

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <vector>

#include "LogClient.h"
#include "XmlValues.h"

namespace {

// Init assigns this on every reset, so a load whose blob fails ends with this font and not with
// the one the object held before.
QFont DefaultWaterFont() {
  QFont font(QStringLiteral("Arial"));
  font.setPointSize(56);
  font.setWeight(QFont::Bold);
  font.setItalic(false);
  return font;
}

// The stored part of the blob, in stream order.
struct BlobFields {
  // The stream carries no names, so these fields must keep the order of the << in SaveData and the
  // >> in LoadData; a reordered list would hand each value to the wrong field.
  double dTrimBegin = 0, dTrimEnd = 0;
  bool bWatermark = false;
  QImage imgWatermark;
  bool bImageWatermark = true;
  QString strImagePath;
  bool bWatermarkApplyAll = false;
  QString strWaterText;
  QFont fontWaterText;
  QColor clrWaterText;
  QRectF rcActiveRel;
};

// The integer settings of `Paramters`, in file order.
template <class Self, class Visit>
void VisitParams(Self& s, const Visit& visit) {
  // The same list drives FieldWriter on save and FieldReader on load, so element names and order
  // cannot drift apart between the two.
  visit(L"nZoom", s.nZoom);
  visit(L"nVolume", s.nVolume);
  visit(L"nBrightness", s.nBrightness);
  visit(L"nSaturation", s.nSaturation);
  visit(L"nConstract", s.nConstract);
  visit(L"nFilter", s.nFilter);
  visit(L"nDeinterlacing", s.nDeinterlacing);
  visit(L"bEfffectApplyAll", s.bEfffectApplyAll);
  visit(L"nOpacity", s.nOpacity);
  visit(L"nVerPos", s.nVerPos);
  visit(L"nHorPos", s.nHorPos);
  visit(L"nImgWidth", s.nImgWidth);
  visit(L"nImgHeight", s.nImgHeight);
}

// Both directions call this, so reader and writer agree on byte order, on 64-bit floating values
// and on the encodings of QImage, QFont and QColor.
void PrepareStream(QDataStream& s) {
  s.setVersion(QDataStream::Qt_4_6);
  s.setByteOrder(QDataStream::BigEndian);
  s.setFloatingPointPrecision(QDataStream::DoublePrecision);
}

}  // namespace

VideoProcessInfo::VideoProcessInfo() { Init(); }

void VideoProcessInfo::Init() {
  rtCrop = tagRECT{0, 0, 0, 0};
  nZoom = 1;
  nVolume = 100;
  nBrightness = nSaturation = nConstract = nFilter = nDeinterlacing = 0;
  bEfffectApplyAll = false;
  bEffectAllTitles = false;
  dTrimBegin = dTrimEnd = 0;
  bWatermark = false;
  bImageWatermark = true;
  nOpacity = 100;
  nVerPos = nHorPos = nImgWidth = nImgHeight = 0;
  bWatermarkApplyAll = false;
  bWatermarkAllTitles = false;
  bBoxesStale = false;
  fontWaterText = DefaultWaterFont();
  clrWaterText = QColor(255, 157, 246, 255);
}

// Returns 0 only when the Paramters node cannot be added, else 1.
int VideoProcessInfo::SaveData(void* writer, void** parent) const {
  void** node = XMLAddNode(writer, parent, L"VideoProcessInfo");
  void** p = XMLAddNode(writer, node, L"Paramters");
  if (!p) return 0;
  uint8_t crop[16];
  PutLERect(crop, rtCrop);
  XMLAddElementValue(writer, p, L"rtCrop", crop, 16);
  VisitParams(*this, FieldWriter{writer, p});

  // The scope ends the QDataStream and QBuffer before blob.size() is read, so the count written
  // below covers every streamed byte.
  QByteArray blob;
  {
    QBuffer buffer(&blob);
    buffer.open(QIODevice::WriteOnly);
    QDataStream s(&buffer);
    PrepareStream(s);
    s << dTrimBegin << dTrimEnd << bWatermark << imgWatermark << bImageWatermark << strImagePath
      << bWatermarkApplyAll << strWaterText << fontWaterText << clrWaterText << rcActiveRel;
  }
  // LoadData reads this count first and uses it to cap the decoded bytes.
  XMLAddElementValue(writer, p, L"count", int(blob.size()));
  XMLAddElementValue(writer, p, L"data", blob.constData(), int(blob.size()));
  XMLMakerReleaseNode(writer, &p);
  XMLMakerReleaseNode(writer, &node);
  return 1;
}

// Returns 1 on every path, so a project without edit settings, or with damaged ones, still loads
// with defaults.
int VideoProcessInfo::LoadData(void* reader, void** parent) {
  Init();
  void** node = XMLGetNode(reader, parent, L"VideoProcessInfo", 0);
  if (!node) return 1;
  void** p = XMLGetNode(reader, node, L"Paramters", 0);
  if (!p) return 1;
  XMLGetElementRect(reader, p, L"rtCrop", rtCrop);
  VisitParams(*this, FieldReader{reader, p});

  unsigned count = 0;
  if (!XMLGetElementValue(reader, p, L"count", &count)) return 1;
  // never more than the Base64 text holds, whatever `count` claims
  std::vector<uint8_t> bytes;
  // When the data element is missing, bytes stays empty, the stream below fails, and the title
  // keeps its reset values.
  XMLGetElementBytes(reader, p, L"data", count, bytes);
  QByteArray blob(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
  QDataStream s(blob);
  PrepareStream(s);
  // Reading into a scratch copy keeps a stream that fails partway from overwriting only some of
  // the fields.
  BlobFields f;
  s >> f.dTrimBegin >> f.dTrimEnd >> f.bWatermark >> f.imgWatermark >> f.bImageWatermark >>
      f.strImagePath >> f.bWatermarkApplyAll >> f.strWaterText >> f.fontWaterText >>
      f.clrWaterText >> f.rcActiveRel;
  if (s.status() != QDataStream::Ok) {  // a short or corrupt blob keeps what Init set
    LogEx(L"Title edit settings: %u of %u bytes, damaged; trim and watermark reset.",
          unsigned(bytes.size()), count);
    return 1;
  }
  dTrimBegin = f.dTrimBegin;
  dTrimEnd = f.dTrimEnd;
  bWatermark = f.bWatermark;
  imgWatermark = f.imgWatermark;
  bImageWatermark = f.bImageWatermark;
  strImagePath = f.strImagePath;
  bWatermarkApplyAll = f.bWatermarkApplyAll;
  strWaterText = f.strWaterText;
  fontWaterText = f.fontWaterText;
  clrWaterText = f.clrWaterText;
  rcActiveRel = f.rcActiveRel;
  return 1;
}
