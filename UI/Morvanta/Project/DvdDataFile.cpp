// The document's `DvdData_entries` element and its own file.
#include <cmath>

#include "DvdData.h"
#include "LogClient.h"
#include "XmlValues.h"

// Writes bytes 0 through 35 of `out` in little-endian order: the program at 0, two doubles at 4
// and 12, then four ints from 20. `UnpackConvInfo` must use the same offsets.
void PackConvInfo(const DVDMEDIAFILE_CONV_INFO& info, uint8_t* out) {
  PutLE32(out, uint32_t(info.nProgram));
  PutLEDouble(out + 4, info.dReserved);
  PutLEDouble(out + 12, info.dDuration);
  PutLE32(out + 20, uint32_t(info.nStreamId));
  PutLE32(out + 24, uint32_t(info.nSubpicId));
  PutLE32(out + 28, uint32_t(info.nRefWidth));
  PutLE32(out + 32, uint32_t(info.nRefHeight));
}

DVDMEDIAFILE_CONV_INFO UnpackConvInfo(const uint8_t* in) {
  DVDMEDIAFILE_CONV_INFO info;
  info.nProgram = int32_t(GetLE32(in));
  info.dReserved = GetLEDouble(in + 4);
  info.dDuration = GetLEDouble(in + 12);
  info.nStreamId = int32_t(GetLE32(in + 20));
  info.nSubpicId = int32_t(GetLE32(in + 24));
  info.nRefWidth = int32_t(GetLE32(in + 28));
  info.nRefHeight = int32_t(GetLE32(in + 32));
  return info;
}

namespace {

// These are the only two canvases a file may keep as they are.
bool IsDvdCanvas(int w, int h) { return w == 720 && (h == 480 || h == 576); }

int NormHeight(int norm) { return norm == 2 ? 480 : 576; }

// A canvas a file carries is one of the two DVD sizes, else the norm's.
void FixCanvas(int32_t& w, int32_t& h, int norm) {
  if (IsDvdCanvas(w, h)) return;
  w = 720;
  h = NormHeight(norm);
}

// `DvdDataParamters` in file order: the process-wide settings, then the
// document's own.
template <class Doc, class Visit>
void VisitParams(Doc& doc, const Visit& visit) {
  visit(L"gParm_strDefautGroundAudio", g_UserParam.strDefautGroundAudio);
  visit(L"gParm_strStartMovie", g_UserParam.strStartMovie);
  visit(L"gParm_nWidth", g_UserParam.nWidth);
  visit(L"gParm_nHeight", g_UserParam.nHeight);
  visit(L"gParm_nNorm", g_UserParam.nNorm);
  visit(L"gParm_nAspect", g_UserParam.nAspect);
  visit(L"gParm_nVideonBitrate", g_UserParam.nVideonBitrate);
  visit(L"gParm_nAudioBitrate", g_UserParam.nAudioBitrate);
  visit(L"m_bEnableMain", doc.m_bEnableMain);
  visit(L"m_strStartMovie", doc.m_strStartMovie);
  visit(L"m_nWidth", doc.m_nWidth);
  visit(L"m_nHeight", doc.m_nHeight);
  visit(L"m_nNorm", doc.m_nNorm);
  visit(L"m_nAspect", doc.m_nAspect);
  visit(L"m_nMaxFramePerPage", doc.m_nMaxFramePerPage);
}

}  // namespace

// Writes `DvdDataParamters`, then one `TitleFile` per title slot with its name, its packed
// conversion bytes and its edit info, then one `SlideItem` per title set. Each node is released
// after its children. Once the root exists the result is 1.
int CDvdData::SaveData(void* writer, void** parent) {
  void** root = XMLAddNode(writer, parent, L"DvdData_entries");
  if (!root) return 0;
  void** p = XMLAddNode(writer, root, L"DvdDataParamters");
  VisitParams(*this, FieldWriter{writer, p});
  XMLMakerReleaseNode(writer, &p);

  void** titles = XMLAddNode(writer, root, L"m_vecTitles");
  for (const TITLE_ITEM& t : m_vecTitles) {
    void** file = XMLAddNode(writer, titles, L"TitleFile");
    XMLAddElementValue(writer, file, L"strFileName", t.strFileName.c_str());
    uint8_t conv[kConvInfoBytes];
    PackConvInfo(t.ConvInfo, conv);
    XMLAddElementValue(writer, file, L"DVDMEDIAFILE_CONV_INFO", conv, kConvInfoBytes);
    t.EditInfo.SaveData(writer, file);
    XMLMakerReleaseNode(writer, &file);
  }
  XMLMakerReleaseNode(writer, &titles);

  void** slides = XMLAddNode(writer, root, L"SlideList");
  for (CTitlesetItem& set : m_vecTitlesets) {
    void** item = XMLAddNode(writer, slides, L"SlideItem");
    set.SaveData(writer, item);
    XMLMakerReleaseNode(writer, &item);
  }
  XMLMakerReleaseNode(writer, &slides);

  // A disabled main menu writes no `MainMenu` element, so a later load keeps whatever menu object
  // the document already had.
  if (m_bEnableMain) {
    void** menu = XMLAddNode(writer, root, L"MainMenu");
    m_pMainMenu->SaveData(writer, menu);
    XMLMakerReleaseNode(writer, &menu);
  }
  XMLMakerReleaseNode(writer, &root);
  return 1;
}

int CDvdData::LoadData(void* reader, void** parent) {
  void** root = XMLGetNode(reader, parent, L"DvdData_entries", 0);
  // A file without the root element counts as loaded and changes nothing.
  if (!root) return 1;
  void** p = XMLGetNode(reader, root, L"DvdDataParamters", 0);
  VisitParams(*this, FieldReader{reader, p});
  // Canvases are checked after reading, since a file can carry any width and height. The layout is
  // then told the fixed size.
  FixCanvas(g_UserParam.nWidth, g_UserParam.nHeight, g_UserParam.nNorm);
  FixCanvas(m_nWidth, m_nHeight, m_nNorm);
  m_Layout.SetCanvasParam(m_nWidth, m_nHeight);

  // titles get the indexes of their file order
  m_vecTitlesets.clear();
  m_vecTitles.clear();
  void** titles = XMLGetNode(reader, root, L"m_vecTitles", 0);
  std::vector<void**> nodes;
  XMLGetNamedNodes(reader, titles, L"TitleFile", nodes);
  for (void** file : nodes) {
    std::wstring path;
    XMLGetElementText(reader, file, L"strFileName", path);
    TitleDescriptor d;
    uint8_t conv[kConvInfoBytes];
    // The buffer starts as the default descriptor's bytes, so any bytes the hex read does not
    // write unpack to default values.
    PackConvInfo(d.ConvInfo, conv);
    XMLGetElementValueHex(reader, file, L"DVDMEDIAFILE_CONV_INFO", conv, kConvInfoBytes);
    d.ConvInfo = UnpackConvInfo(conv);
    // A NaN, infinite or negative duration becomes 0, so `CalculateTargetTime` asks the media info
    // again.
    if (!std::isfinite(d.ConvInfo.dDuration) || d.ConvInfo.dDuration < 0) d.ConvInfo.dDuration = 0;
    d.EditInfo.LoadData(reader, file);
    AddTitle(path.c_str(), &d);
  }

  void** slides = XMLGetNode(reader, root, L"SlideList", 0);
  XMLGetNamedNodes(reader, slides, L"SlideItem", nodes);
  for (void** item : nodes) {
    // The sets were cleared, so this always appends. Each set gets its file position as `nId` and
    // the document canvas before its own data overwrites them.
    CTitlesetItem* set = AddTitleset();
    set->LoadData(reader, item);
    // Title-set canvases are fixed with the document's norm, not one stored in the set.
    FixCanvas(set->m_nWidth, set->m_nHeight, m_nNorm);
  }
  if (void** menu = XMLGetNode(reader, root, L"MainMenu", 0)) {
    m_pMainMenu->LoadData(reader, menu);
    FixCanvas(m_pMainMenu->m_nWidth, m_pMainMenu->m_nHeight, m_nNorm);
  }
  // The document's flag overrides the flag each set stored.
  for (CTitlesetItem& set : m_vecTitlesets) set.m_bEnableMainMenu = int32_t(m_bEnableMain);
  return 1;
}

int CDvdData::SaveToFile(const wchar_t* path) {
  void* writer = XMLMakerCreate(1, nullptr);
  // `XMLSave` runs only when `SaveData` succeeded. The writer is released either way.
  int saved = SaveData(writer, nullptr) ? XMLSave(writer, path) : 0;
  XMLMakerRelease(writer);
  if (!saved) LogEx(L"Project save to %ls failed.", path ? path : L"(null)");
  return saved ? 1 : 0;
}

int CDvdData::LoadFromFile(const wchar_t* path) {
  void* reader = XMLParserCreate();
  int loaded = 0;
  // Once the XML parses, the result is 1 even if the document element was absent.
  if (XMLLoad(reader, path)) {
    LoadData(reader, nullptr);
    loaded = 1;
  } else {
    LogEx(L"Project %ls is missing or not well-formed XML.", path ? path : L"(null)");
  }
  XMLParserRelease(reader);
  return loaded;
}
