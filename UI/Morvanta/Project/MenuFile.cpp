// The menus' elements of the project file.
#include "MenuModel.h"
#include "XmlValues.h"

namespace {

// The type goes at byte 0 and the 16-byte rectangle from byte 4. The load decodes the same
// offsets.
void PackButton(const BUTTON_ITEM& b, uint8_t* out) {
  PutLE32(out, uint32_t(b.type));
  PutLERect(out + 4, b.rc);
}

// A page's `Paramters`, in file order.
template <class Page, class Visit>
void VisitPageParams(Page& page, const Visit& visit) {
  visit(L"strGroundImg", page.strGroundImg);
  visit(L"strGroundAudio", page.strGroundAudio);
  visit(L"nIndex", page.nIndex);
  visit(L"bExist", page.bExist);
  visit(L"nCorresItem", page.nCorresItem);
  visit(L"strMenuFile", page.strMenuFile);
  visit(L"argbStill", page.argbStill);
  visit(L"argbSelect", page.argbSelect);
  visit(L"argbHighlight", page.argbHighlight);
}

// A menu's `MenuParamters`.
template <class Menu, class Visit>
void VisitMenuParams(Menu& menu, const Visit& visit) {
  visit(L"bInUse", menu.bInUse);
  visit(L"nId", menu.nId);
  visit(L"m_nProgramCountPerPage", menu.m_nProgramCountPerPage);
  visit(L"m_nWidth", menu.m_nWidth);
  visit(L"m_nHeight", menu.m_nHeight);
}

// Writes `Paramters`, then `vecSlides` with one id per `Slide`, then `vecRects` with each
// rectangle packed into 16 bytes, then the images, then `vecBtns` with one packed `BUTTON_ITEM`
// each.
void SavePage(void* writer, void** list, const MENUPAGE_ITEM& page) {
  void** node = XMLAddNode(writer, list, L"Page");
  void** p = XMLAddNode(writer, node, L"Paramters");
  VisitPageParams(page, FieldWriter{writer, p});
  XMLMakerReleaseNode(writer, &p);

  void** slides = XMLAddNode(writer, node, L"vecSlides");
  for (int32_t id : page.vecSlides) {
    void** slide = XMLAddNode(writer, slides, L"Slide");
    XMLAddElementValue(writer, slide, L"id", id);
    XMLMakerReleaseNode(writer, &slide);
  }
  XMLMakerReleaseNode(writer, &slides);

  void** rects = XMLAddNode(writer, node, L"vecRects");
  for (const tagRECT& r : page.vecRects) {
    uint8_t bytes[16];
    PutLERect(bytes, r);
    void** frame = XMLAddNode(writer, rects, L"FrameRect");
    XMLAddElementValue(writer, frame, L"RECT", bytes, 16);
    XMLMakerReleaseNode(writer, &frame);
  }
  XMLMakerReleaseNode(writer, &rects);

  // the raw pixel bytes, without size or format: a load does not use them
  void** images = XMLAddNode(writer, node, L"vecImage");
  for (const QImage& image : page.vecImage) {
    void** img = XMLAddNode(writer, images, L"frmImg");
    // A null image writes size 0 and no `Image` element.
    const int size = image.isNull() ? 0 : int(image.sizeInBytes());
    XMLAddElementValue(writer, img, L"size", size);
    if (size > 0) XMLAddElementValue(writer, img, L"Image", image.constBits(), size);
    XMLMakerReleaseNode(writer, &img);
  }
  XMLMakerReleaseNode(writer, &images);

  void** buttons = XMLAddNode(writer, node, L"vecBtns");
  for (const BUTTON_ITEM& b : page.vecBtns) {
    uint8_t bytes[kButtonItemBytes];
    PackButton(b, bytes);
    void** button = XMLAddNode(writer, buttons, L"Button");
    XMLAddElementValue(writer, button, L"BUTTON_ITEM", bytes, kButtonItemBytes);
    XMLMakerReleaseNode(writer, &button);
  }
  XMLMakerReleaseNode(writer, &buttons);
  XMLMakerReleaseNode(writer, &node);
}

// Starts from `NewPage` so the page has its colours before `Paramters` is read over them.
MENUPAGE_ITEM LoadPage(void* reader, void** node) {
  MENUPAGE_ITEM page = MENUPAGE_ITEM::NewPage();
  void** p = XMLGetNode(reader, node, L"Paramters", 0);
  VisitPageParams(page, FieldReader{reader, p});

  void** slides = XMLGetNode(reader, node, L"vecSlides", 0);
  std::vector<void**> nodes;
  // Slide ids keep their file order, which is the order of entries on the page.
  XMLGetNamedNodes(reader, slides, L"Slide", nodes);
  for (void** slide : nodes) {
    int32_t id = 0;
    XMLGetElementInt(reader, slide, L"id", id);
    page.vecSlides.push_back(id);
  }

  // at most one rectangle per entry; the rest stay empty
  void** rects = XMLGetNode(reader, node, L"vecRects", 0);
  XMLGetNamedNodes(reader, rects, L"FrameRect", nodes);
  for (size_t i = 0; i < nodes.size() && i < page.vecSlides.size(); ++i) {
    tagRECT r{0, 0, 0, 0};
    XMLGetElementRect(reader, nodes[i], L"RECT", r);
    page.vecRects.push_back(r);
  }

  void** buttons = XMLGetNode(reader, node, L"vecBtns", 0);
  XMLGetNamedNodes(reader, buttons, L"Button", nodes);
  for (void** button : nodes) {
    // The buffer is zeroed, so bytes the read leaves untouched decode as type 0 and an all-zero
    // rectangle.
    uint8_t bytes[kButtonItemBytes] = {};
    XMLGetElementValueHex(reader, button, L"BUTTON_ITEM", bytes, kButtonItemBytes);
    page.vecBtns.push_back(BUTTON_ITEM{int32_t(GetLE32(bytes)), GetLERect(bytes + 4)});
  }
  // frmImg is not read: the pictures are rendered again before a build
  page.MatchEntries();
  // The returned page has as many rectangles, images and frame images as slides.
  return page;
}

}  // namespace

// Writes the shared menu part into `parent`. The title-set and main-menu overrides then append
// their own element to the same node.
int CMenuItem::SaveData(void* writer, void** parent) {
  void** p = XMLAddNode(writer, parent, L"MenuParamters");
  VisitMenuParams(*this, FieldWriter{writer, p});
  XMLMakerReleaseNode(writer, &p);
  void** list = XMLAddNode(writer, parent, L"PageList");
  for (const MENUPAGE_ITEM& page : m_vecPages) SavePage(writer, list, page);
  XMLMakerReleaseNode(writer, &list);
  return 1;
}

int CMenuItem::LoadData(void* reader, void** parent) {
  void** p = XMLGetNode(reader, parent, L"MenuParamters", 0);
  VisitMenuParams(*this, FieldReader{reader, p});
  void** list = XMLGetNode(reader, parent, L"PageList", 0);
  // Without a `PageList` the current pages stay. Otherwise they are replaced wholesale.
  if (!list) return 1;
  m_vecPages.clear();
  std::vector<void**> nodes;
  XMLGetNamedNodes(reader, list, L"Page", nodes);
  for (void** page : nodes) m_vecPages.push_back(LoadPage(reader, page));
  return 1;
}

// The base part goes first, so `TitlesetParamters` follows `PageList` inside the same `SlideItem`.
int CTitlesetItem::SaveData(void* writer, void** parent) {
  CMenuItem::SaveData(writer, parent);
  void** p = XMLAddNode(writer, parent, L"TitlesetParamters");
  XMLAddElementValue(writer, p, L"m_bEnableMainMenu", m_bEnableMainMenu);
  XMLAddElementValue(writer, p, L"Name", Name);
  XMLAddElementValue(writer, p, L"TitlesetID", TitlesetID);
  XMLMakerReleaseNode(writer, &p);
  return 1;
}

int CTitlesetItem::LoadData(void* reader, void** parent) {
  CMenuItem::LoadData(reader, parent);
  void** p = XMLGetNode(reader, parent, L"TitlesetParamters", 0);
  XMLGetElementInt(reader, p, L"m_bEnableMainMenu", m_bEnableMainMenu);
  // the name keeps its historical room of 63 characters
  std::wstring name;
  // The name is replaced only when the element is present. A 70-character name keeps its first 63.
  if (XMLGetElementText(reader, p, L"Name", name)) {
    if (name.size() > 63) name.resize(63);
    Name = ToQString(name);
  }
  XMLGetElementInt(reader, p, L"TitlesetID", TitlesetID);
  return 1;
}

int CMainMenuItem::SaveData(void* writer, void** parent) {
  CMenuItem::SaveData(writer, parent);
  void** p = XMLAddNode(writer, parent, L"MainMenuParamters");
  // This flag selects whether the main menu lists titles or title sets; see `GetUnderlayIds`.
  XMLAddElementValue(writer, p, L"m_bTitlesAsChildren", m_bTitlesAsChildren);
  XMLMakerReleaseNode(writer, &p);
  return 1;
}

int CMainMenuItem::LoadData(void* reader, void** parent) {
  CMenuItem::LoadData(reader, parent);
  void** p = XMLGetNode(reader, parent, L"MainMenuParamters", 0);
  XMLGetElementInt(reader, p, L"m_bTitlesAsChildren", m_bTitlesAsChildren);
  return 1;
}
