// The other shapes of the author XML: one title set holding every title
// (with or without menu pages) and title sets with menus of their own. The
// build writes the multi-title-set shape; these are saved the same way.
#include <QString>
#include <cwchar>

#include "DvdBuilder.h"
#include "Xml/XMLMake.h"

namespace {

// Formats a command with up to two integers into a 128-character buffer. A format with one
// placeholder ignores b, so Jump(L"jump menu %d;", 3) gives "jump menu 3;".
std::wstring Jump(const wchar_t* format, int a, int b = 0) {
  wchar_t text[128];
  swprintf(text, 128, format, a, b);
  return text;
}

// The converted files a menu entry stands for: the title itself when the
// menu lists titles, else every title of the title set.
std::vector<std::wstring> EntryFiles(CDvdData& doc, CMenuItem& menu, int32_t entry) {
  // When the menu lists titles, the entry is a title id. Otherwise it indexes m_vecTitlesets, and
  // an index out of range gives an empty list. Unknown ids and titles with an empty strOutFile are
  // skipped, so the list can be shorter than the entries.
  std::vector<std::wstring> files;
  auto add = [&](int32_t id) {
    const TITLE_ITEM* title = doc.GetTitle(id);
    if (title && !title->strOutFile.empty()) files.push_back(title->strOutFile);
  };
  if (menu.IsTitlesAsChildren()) {
    add(entry);
  } else if (entry >= 0 && size_t(entry) < doc.m_vecTitlesets.size()) {
    for (const MENUPAGE_ITEM& page : doc.m_vecTitlesets[size_t(entry)].m_vecPages)
      for (int32_t id : page.vecSlides) add(id);
  }
  return files;
}

// The XML under construction, with the document's format and aspect.
class ShapeXml {
 public:
  // Format and aspect are copied once and written onto the video node of every domain that Domain
  // creates.
  ShapeXml(const std::wstring& format, const std::wstring& aspect) : m_xml(1, nullptr), m_format(format), m_aspect(aspect) {}

  // Call this first: every other node hangs below the dvdauthor root, whose dest is the output
  // folder.
  void** Root(const std::wstring& dest) {
    void** root = m_xml.AddNode(nullptr, L"dvdauthor");
    m_xml.SetAttributeValue(root, L"dest", dest.c_str());
    return root;
  }
  // `menus` or `titles` with their `video`.
  void** Domain(void** parent, const wchar_t* name) {
    // The video node is added as the domain's first child, before any pgc the caller adds to the
    // returned domain.
    void** domain = m_xml.AddNode(parent, name);
    void** video = m_xml.AddNode(domain, L"video");
    m_xml.SetAttributeValue(video, L"format", m_format.c_str());
    m_xml.SetAttributeValue(video, L"aspect", m_aspect.c_str());
    return domain;
  }
  void** Node(void** parent, const wchar_t* name) { return m_xml.AddNode(parent, name); }
  // The pause attribute is written only when one is given; otherwise the vob carries just its
  // file.
  void Vob(void** pgc, const std::wstring& file, const wchar_t* pause = nullptr) {
    void** vob = m_xml.AddNode(pgc, L"vob");
    m_xml.SetAttributeValue(vob, L"file", file.c_str());
    if (pause) m_xml.SetAttributeValue(vob, L"pause", pause);
  }
  void** Text(void** parent, const wchar_t* name, const std::wstring& value) {
    void** node = m_xml.AddNode(parent, name);
    m_xml.SetNodeValue(node, value.c_str());
    return node;
  }
  void Attribute(void** node, const wchar_t* name, const std::wstring& value) {
    m_xml.SetAttributeValue(node, name, value.c_str());
  }
  bool Save(const std::wstring& path) { return m_xml.Save(path.c_str()) != 0; }

 private:
  XMLMake m_xml;
  std::wstring m_format, m_aspect;
};

// Buttons go out by the sub-picture's own names, which spumux and the author
// program pair; a button that leads nowhere is left out.
template <class CommandOf>
void AddButtons(ShapeXml& xml, void** pgc, const MENUPAGE_ITEM& page, CommandOf commandOf) {
  // Buttons are emitted in the sub-picture's order. commandOf returning an empty string drops the
  // button. Otherwise the command becomes the node's value and the sub-picture name its attribute.
  for (const SPU_BUTTON& b : page.vecSpuButtons) {
    const std::wstring command = commandOf(b);
    if (!command.empty()) xml.Attribute(xml.Text(pgc, L"button", command), L"name", b.strName);
  }
}

// The start movie of the video manager, when it was converted.
void StartMovie(ShapeXml& xml, void** menus, const std::wstring& movie, const std::wstring& post) {
  // With no converted start movie, nothing is added, so the first pgc of the video manager menus
  // is whatever the caller adds next.
  if (movie.empty()) return;
  void** pgc = xml.Node(menus, L"pgc");
  xml.Attribute(pgc, L"entry", L"title");
  xml.Vob(pgc, movie);
  xml.Text(pgc, L"post", post);
}

}  // namespace

// A name without '/' counts as relative and is prefixed with the temp dir. The member itself is
// rewritten, so later calls return the same path. For example, "author.xml" with temp dir
// "/tmp/x/" becomes "/tmp/x/author.xml".
std::wstring CDvdBuilder::ShapeXmlPath() {
  if (m_strAuthorXml.find(L'/') == std::wstring::npos) m_strAuthorXml = m_szTempDir + m_strAuthorXml;
  return m_strAuthorXml;
}

// Returns -1 without a document or when saving fails, else 0. The XML has one title set whose
// single title plays every converted title in document order.
int CDvdBuilder::MakeSingleProgramXml() {
  if (!m_pDvdData) return -1;
  CDvdData& doc = *m_pDvdData;
  ShapeXml xml(GetNormString(), GetAspectString());
  void** root = xml.Root(m_szFolder);
  void** vmgm = xml.Domain(xml.Node(root, L"vmgm"), L"menus");
  StartMovie(xml, vmgm, m_strStartMovieOut, L"jump titleset 1 menu;");
  void** titleset = xml.Node(root, L"titleset");
  // The title set menu plays nothing: its pre command goes straight to title 1.
  xml.Text(xml.Node(xml.Domain(titleset, L"menus"), L"pgc"), L"pre", L"jump title 1 chapter 1;");
  void** pgc = xml.Node(xml.Domain(titleset, L"titles"), L"pgc");
  for (const TITLE_ITEM& title : doc.m_vecTitles)
    if (!title.strOutFile.empty()) xml.Vob(pgc, title.strOutFile, L"1");
  // Jumping back to chapter 1 after the last vob makes the title repeat endlessly.
  xml.Text(pgc, L"post", L"jump chapter 1;");
  return xml.Save(ShapeXmlPath()) ? 0 : -1;
}

// Uses the main menu when it has pages, else the first title set's menu. The result is one title
// set with one title and one menu pgc per page of that menu, both numbered p + 1.
int CDvdBuilder::MakeMutiProgramXml() {
  if (!m_pDvdData) return -1;
  CDvdData& doc = *m_pDvdData;
  CMenuItem* menu = nullptr;
  if (doc.IsMainMenuAble() && doc.GetMainMenu()->GetPageCount() > 0)
    menu = doc.GetMainMenu();
  else if (!doc.m_vecTitlesets.empty())
    menu = &doc.m_vecTitlesets.front();
  ShapeXml xml(GetNormString(), GetAspectString());
  void** root = xml.Root(m_szFolder);
  StartMovie(xml, xml.Domain(xml.Node(root, L"vmgm"), L"menus"), m_strStartMovieOut, L"jump titleset 1 menu;");
  void** titleset = xml.Node(root, L"titleset");
  void** menus = xml.Domain(titleset, L"menus");
  void** titles = xml.Domain(titleset, L"titles");
  // Without a menu, no pages are made and the menus and titles domains hold only their video
  // nodes.
  const int pages = menu ? menu->GetPageCount() : 0;
  for (int p = 0; p < pages; ++p) {
    const MENUPAGE_ITEM& page = *menu->GetPage(p);
    // Title p + 1 plays the page's entries in turn, a chapter each.
    std::vector<int> chapterOf;
    void** title = xml.Node(titles, L"pgc");
    int chapters = 0;
    for (int32_t entry : page.vecSlides) {
      // chapterOf[i] is the chapter where entry i's first file starts. Entries with 2, 0 and 1
      // files give chapterOf {1, 3, 3} and chapters 3. With only the first two entries it would be
      // {1, 3} and chapters 2.
      chapterOf.push_back(chapters + 1);
      for (const std::wstring& file : EntryFiles(doc, *menu, entry)) {
        xml.Vob(title, file);
        ++chapters;
      }
    }
    // After the title ends, playback returns to the title set's menu.
    xml.Text(title, L"post", L"call menu;");
    void** pgc = xml.Node(menus, L"pgc");
    xml.Vob(pgc, page.strMenuFile);
    AddButtons(xml, pgc, page, [&](const SPU_BUTTON& b) -> std::wstring {
      // An entry index past the page's entries, or one whose chapter exceeds the last (an entry
      // with no converted file at the end of the page), gives no button.
      if (b.nEntry >= 0)
        return size_t(b.nEntry) < chapterOf.size() && chapterOf[size_t(b.nEntry)] <= chapters
                   ? Jump(L"jump title %d chapter %d;", p + 1, chapterOf[size_t(b.nEntry)])
                   : std::wstring();
      switch (b.nBtnType) {
        // Page p is menu p + 1, so p and p + 2 name the neighbouring pages.
        case BTN_PREV: return Jump(L"jump menu %d;", p);
        case BTN_NEXT: return Jump(L"jump menu %d;", p + 2);
        case BTN_PLAY: return Jump(L"jump title %d chapter %d;", p + 1, 1);
        case BTN_MENU: return L"jump vmgm menu;";
        default: return std::wstring();
      }
    });
  }
  return xml.Save(ShapeXmlPath()) ? 0 : -1;
}

// The video manager holds the main menu pages after the optional start movie, and each title set
// gets its own menus and titles. Returns -1 without a document or on a failed save.
int CDvdBuilder::MakeXMLParam() {
  if (!m_pDvdData) return -1;
  CDvdData& doc = *m_pDvdData;
  CMainMenuItem* menu = doc.IsMainMenuAble() ? doc.GetMainMenu() : nullptr;
  const int pages = menu ? menu->GetPageCount() : 0;
  // S is 1 when the start movie pgc takes the first video manager menu, which moves every page's
  // menu number up by one.
  const int S = m_strStartMovieOut.empty() ? 0 : 1;
  ShapeXml xml(GetNormString(), GetAspectString());
  void** root = xml.Root(m_szFolder);
  void** vmgm = xml.Domain(xml.Node(root, L"vmgm"), L"menus");
  // With pages and a start movie, the first page is menu 2.
  StartMovie(xml, vmgm, m_strStartMovieOut, pages ? L"jump menu 2;" : L"jump titleset 1 menu;");
  int counter = 1;  // the k-th entry of the whole main menu leads to title set k
  for (int p = 0; p < pages; ++p) {
    const MENUPAGE_ITEM& page = *menu->GetPage(p);
    void** pgc = xml.Node(vmgm, L"pgc");
    xml.Vob(pgc, page.strMenuFile);
    // Entries are numbered across all pages. Pages with 3 and 2 entries give first = 1 (title sets
    // 1 to 3) and first = 4 (title sets 4 and 5).
    const int first = counter;
    counter += int(page.vecSlides.size());
    AddButtons(xml, pgc, page, [&](const SPU_BUTTON& b) -> std::wstring {
      if (b.nEntry >= 0) return Jump(L"jump titleset %d menu;", first + b.nEntry);
      switch (b.nBtnType) {
        case BTN_PREV: return Jump(L"jump menu %d;", S + p);
        case BTN_NEXT: return Jump(L"jump menu %d;", S + p + 2);
        case BTN_PLAY: return Jump(L"jump titleset %d menu;", first);
        case BTN_MENU: return L"jump vmgm menu;";
        default: return std::wstring();
      }
    });
  }
  for (CTitlesetItem& set : doc.m_vecTitlesets) {
    void** titleset = xml.Node(root, L"titleset");
    void** menus = xml.Domain(titleset, L"menus");
    // k is 1-based and is both the menu number and the title number: entry i of page k plays
    // chapter i + 1 of title k.
    for (int k = 1; k <= set.GetPageCount(); ++k) {
      const MENUPAGE_ITEM& page = *set.GetPage(k - 1);
      void** pgc = xml.Node(menus, L"pgc");
      xml.Vob(pgc, page.strMenuFile);
      AddButtons(xml, pgc, page, [&](const SPU_BUTTON& b) -> std::wstring {
        if (b.nEntry >= 0) return Jump(L"jump title %d chapter %d;", k, b.nEntry + 1);
        switch (b.nBtnType) {
          case BTN_PREV: return Jump(L"jump menu %d;", k - 1);
          case BTN_NEXT: return Jump(L"jump menu %d;", k + 1);
          case BTN_PLAY: return Jump(L"jump title %d chapter %d;", k, 1);
          case BTN_MENU: return L"jump vmgm menu;";
          default: return std::wstring();
        }
      });
    }
    void** titles = xml.Domain(titleset, L"titles");
    // One title per page, in page order, so title k matches menu k. Unconverted or unknown titles
    // add no vob, which can leave a pgc holding only its post command.
    for (const MENUPAGE_ITEM& page : set.m_vecPages) {
      void** pgc = xml.Node(titles, L"pgc");
      for (int32_t id : page.vecSlides) {
        const TITLE_ITEM* title = doc.GetTitle(id);
        if (title && !title->strOutFile.empty()) xml.Vob(pgc, title->strOutFile);
      }
      xml.Text(pgc, L"post", L"call menu;");
    }
  }
  return xml.Save(ShapeXmlPath()) ? 0 : -1;
}
