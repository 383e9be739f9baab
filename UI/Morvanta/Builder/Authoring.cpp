// The last steps of the build: the author XML that describes the disc and
// the run of vtsforge, which writes the VIDEO_TS folder from it.
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <sys/stat.h>

#include "DvdBuilder.h"
#include "LogClient.h"
#include "ToolLines.h"
#include "ToolRunner.h"
#include "Xml/XMLMake.h"

namespace {

constexpr int kMaxProgress = 9900;

std::wstring Command(const wchar_t* format, int n) {
  wchar_t text[128];
  swprintf(text, 128, format, n);
  return text;
}

void LogText(const QString& text) { Log(text.toStdWString().c_str()); }

// The document as the tree needs it, worked out once for the checks and the
// tree alike.
struct DiscPlan {
  int S = 0;                                   // 1 with a start movie
  CMainMenuItem* menu = nullptr;               // null: no main menu pages
  std::vector<int> pageOfSet;                  // first main menu page naming each title set, or -1
  int Pages() const { return menu ? menu->GetPageCount() : 0; }
};

// The title set an entry of the main menu leads to, or -1.
int SetOfEntry(CDvdData& doc, const CMainMenuItem& menu, int entry) {
  const int sets = int(doc.m_vecTitlesets.size());
  if (!menu.m_bTitlesAsChildren) return entry >= 0 && entry < sets ? entry : -1;
  for (int t = 0; t < sets; ++t)
    for (const MENUPAGE_ITEM& page : doc.m_vecTitlesets[size_t(t)].m_vecPages)
      for (int32_t title : page.vecSlides)
        if (title == entry) return t;
  return -1;
}

// Where a title plays in its title set: the set, the title (one per page of
// the set, from 1) and the chapter (one per converted file, from 1).
struct TitlePlace {
  int set = -1;
  int title = 0;
  int chapter = 0;
  // The number a main menu button leaves in g1 for the set's first menu,
  // which starts the place; 0 for the set's first title and chapter.
  int code = 0;
};

TitlePlace PlaceOfTitle(CDvdData& doc, int entry) {
  TitlePlace place;
  for (size_t t = 0; t < doc.m_vecTitlesets.size(); ++t) {
    int code = 0;
    const std::vector<MENUPAGE_ITEM>& pages = doc.m_vecTitlesets[t].m_vecPages;
    for (size_t k = 0; k < pages.size(); ++k) {
      int chapter = 0;
      for (int32_t id : pages[k].vecSlides) {
        const TITLE_ITEM* title = doc.GetTitle(id);
        const bool converted = title && !title->strOutFile.empty();
        if (converted) ++chapter;
        if (converted) ++code;
        if (id != entry) continue;
        place.set = int(t);
        place.title = int(k) + 1;
        place.chapter = std::max(1, chapter);
        place.code = converted && code > 1 ? code : 0;
        return place;
      }
    }
  }
  return place;
}

// The set's first menu starts the title and chapter a main menu button
// asked for in g1, and clears it for the next visit.
std::wstring TitleChoice(CDvdData& doc, int set) {
  std::wstring pre;
  for (int id = 0; id < int(doc.m_vecTitles.size()); ++id) {
    const TitlePlace place = PlaceOfTitle(doc, id);
    if (place.set != set || place.code == 0) continue;
    wchar_t line[128];
    swprintf(line, 128, L" if (g2 == %d) jump title %d chapter %d;", place.code, place.title, place.chapter);
    pre += line;
  }
  return pre.empty() ? pre : L"g2 = g1; g1 = 0;" + pre;
}

DiscPlan MakePlan(CDvdData& doc, bool startMovie) {
  DiscPlan plan;
  plan.S = startMovie ? 1 : 0;
  CMainMenuItem* menu = doc.IsMainMenuAble() ? doc.GetMainMenu() : nullptr;
  if (menu && menu->GetPageCount() > 0) plan.menu = menu;
  plan.pageOfSet.assign(doc.m_vecTitlesets.size(), -1);
  for (int p = 0; p < plan.Pages(); ++p)
    for (int32_t entry : plan.menu->GetPage(p)->vecSlides) {
      const int set = SetOfEntry(doc, *plan.menu, entry);
      if (set >= 0 && plan.pageOfSet[size_t(set)] < 0) plan.pageOfSet[size_t(set)] = p;
    }
  return plan;
}

// The converted files of one title set page, in entry order.
std::vector<std::wstring> PageFiles(CDvdData& doc, const MENUPAGE_ITEM& page) {
  std::vector<std::wstring> files;
  for (int32_t id : page.vecSlides) {
    const TITLE_ITEM* title = doc.GetTitle(id);
    if (title && !title->strOutFile.empty()) files.push_back(title->strOutFile);
  }
  return files;
}

// The command of one button of main menu page p, or empty when the button
// leads nowhere.
std::wstring ButtonCommand(CDvdData& doc, const DiscPlan& plan, int p, const SPU_BUTTON& button) {
  const MENUPAGE_ITEM& page = *plan.menu->GetPage(p);
  auto toSet = [&](int entry) {
    const int set = SetOfEntry(doc, *plan.menu, entry);
    return set < 0 ? std::wstring() : Command(L"jump titleset %d menu;", set + 1);
  };
  if (button.nEntry >= 0) {
    if (size_t(button.nEntry) >= page.vecSlides.size()) return std::wstring();
    const int entry = page.vecSlides[size_t(button.nEntry)];
    const TitlePlace place = plan.menu->m_bTitlesAsChildren ? PlaceOfTitle(doc, entry) : TitlePlace();
    if (place.set < 0 || place.code == 0) return toSet(entry);
    // A title past its set's first starts from the set's first menu.
    wchar_t text[128];
    swprintf(text, 128, L"g1 = %d; jump titleset %d menu;", place.code, place.set + 1);
    return text;
  }
  switch (button.nBtnType) {
    case BTN_PREV:
      return Command(L"jump menu %d;", plan.S + p);
    case BTN_NEXT:
      return Command(L"jump menu %d;", plan.S + p + 2);
    case BTN_PLAY:
      return page.vecSlides.empty() ? std::wstring() : toSet(page.vecSlides.front());
    default:
      return std::wstring();
  }
}

}  // namespace

std::wstring CDvdBuilder::GetNormString() const {
  const int norm = m_pDvdData ? m_pDvdData->m_nNorm : 0;
  return norm == 1 ? L"PAL" : norm == 2 ? L"NTSC" : norm == 3 ? L"SECAM" : L"";
}

std::wstring CDvdBuilder::GetAspectString() const {
  const int aspect = m_pDvdData ? m_pDvdData->m_nAspect : 0;
  return aspect == 2 ? L"4:3" : aspect == 3 ? L"16:9" : aspect == 4 ? L"2.21:1" : L"";
}

QString CDvdBuilder::AuthorRefusal() {
  CDvdData& doc = *m_pDvdData;
  if (doc.m_nNorm != 1 && doc.m_nNorm != 2)
    return QStringLiteral("The TV standard \"%1\" cannot be written to a DVD-Video disc. ")
        .arg(QString::fromStdWString(GetNormString()));
  if (doc.m_nAspect != 2 && doc.m_nAspect != 3)
    return QStringLiteral("The aspect ratio \"%1\" cannot be written to a DVD-Video disc. ")
        .arg(QString::fromStdWString(GetAspectString()));
  wchar_t movie[1024] = {0};
  if (doc.GetStartMovie(movie, 1024) && m_strStartMovieOut.empty())
    return QStringLiteral("The start movie was not converted. ");
  const DiscPlan plan = MakePlan(doc, !m_strStartMovieOut.empty());
  for (int p = 0; p < plan.Pages(); ++p) {
    const MENUPAGE_ITEM& page = *plan.menu->GetPage(p);
    for (const BUTTON_ITEM& b : page.vecBtns)
      if (b.type == BTN_MENU) return QStringLiteral("Main menu page %1 has a Menu button. ").arg(p + 1);
    for (int32_t entry : page.vecSlides)
      if (SetOfEntry(doc, *plan.menu, entry) < 0)
        return QStringLiteral("Main menu page %1 has an entry that names no title set. ").arg(p + 1);
    if (page.vecSlides.empty()) return QStringLiteral("Main menu page %1 has no entry. ").arg(p + 1);
  }
  if (doc.m_vecTitlesets.empty()) return QStringLiteral("The project has no title set. ");
  for (size_t t = 0; t < doc.m_vecTitlesets.size(); ++t) {
    const CTitlesetItem& set = doc.m_vecTitlesets[t];
    bool converted = !set.m_vecPages.empty();
    for (const MENUPAGE_ITEM& page : set.m_vecPages) converted = converted && !PageFiles(doc, page).empty();
    if (!converted) return QStringLiteral("Title set %1 has no converted title. ").arg(t + 1);
  }
  return QString();
}

int CDvdBuilder::MakeMutiTitlesetXml() {
  if (!m_pDvdData) return -1;
  if (m_strAuthorXml.find(L'/') == std::wstring::npos) m_strAuthorXml = m_szTempDir + m_strAuthorXml;
  const QString refusal = AuthorRefusal();
  if (!refusal.isEmpty()) return AuthorFailed(refusal);
  CDvdData& doc = *m_pDvdData;
  const DiscPlan plan = MakePlan(doc, !m_strStartMovieOut.empty());
  const std::wstring format = GetNormString(), aspect = GetAspectString();
  XMLMake xml(1, nullptr);
  auto video = [&](void** parent) {
    void** v = xml.AddNode(parent, L"video");
    xml.SetAttributeValue(v, L"format", format.c_str());
    xml.SetAttributeValue(v, L"aspect", aspect.c_str());
  };
  auto text = [&](void** parent, const wchar_t* name, const std::wstring& value) {
    void** node = xml.AddNode(parent, name);
    xml.SetNodeValue(node, value.c_str());
    return node;
  };

  void** root = xml.AddNode(nullptr, L"dvdauthor");
  xml.SetAttributeValue(root, L"dest", m_szFolder.c_str());
  void** vmgMenus = xml.AddNode(xml.AddNode(root, L"vmgm"), L"menus");
  video(vmgMenus);
  // Without a main menu the video manager plays the title sets in turn: a
  // command chain counts them in g0, and every title comes back to it.
  const int counterMenu = plan.S + 1;
  if (plan.S) {
    void** pgc = xml.AddNode(vmgMenus, L"pgc");
    xml.SetAttributeValue(pgc, L"entry", L"title");
    void** vob = xml.AddNode(pgc, L"vob");
    xml.SetAttributeValue(vob, L"file", m_strStartMovieOut.c_str());
    text(pgc, L"post", Command(L"jump menu %d;", plan.S + 1));
  }
  for (int p = 0; p < plan.Pages(); ++p) {
    const MENUPAGE_ITEM& page = *plan.menu->GetPage(p);
    void** pgc = xml.AddNode(vmgMenus, L"pgc");
    void** vob = xml.AddNode(pgc, L"vob");
    xml.SetAttributeValue(vob, L"file", page.strMenuFile.c_str());
    xml.SetAttributeValue(vob, L"pause", L"2");
    text(pgc, L"post", Command(L"jump vmgm menu %d;", plan.S + p + 1));
    // Only the sub-picture's own buttons, by its names: spumux and the
    // author program pair them by name.
    for (const SPU_BUTTON& b : page.vecSpuButtons) {
      const std::wstring command = ButtonCommand(doc, plan, p, b);
      if (command.empty()) continue;
      void** button = text(pgc, L"button", command);
      xml.SetAttributeValue(button, L"name", b.strName.c_str());
    }
  }
  const int sets = int(doc.m_vecTitlesets.size());
  if (!plan.menu) {
    std::wstring pre = L"g0 = g0 + 1;";
    for (int t = 1; t <= sets; ++t) {
      wchar_t line[128];
      swprintf(line, 128, L" if (g0 == %d) jump titleset %d menu;", t, t);
      pre += line;
    }
    pre += L" exit;";
    text(xml.AddNode(vmgMenus, L"pgc"), L"pre", pre);
  }

  for (int t = 0; t < sets; ++t) {
    CTitlesetItem& set = doc.m_vecTitlesets[size_t(t)];
    void** titleset = xml.AddNode(root, L"titleset");
    void** menus = xml.AddNode(titleset, L"menus");
    video(menus);
    const std::wstring choice = plan.menu && plan.menu->m_bTitlesAsChildren ? TitleChoice(doc, t) : L"";
    for (int k = 1; k <= set.GetPageCount(); ++k) {
      wchar_t jump[128];
      swprintf(jump, 128, L"jump title %d chapter %d;", k, 1);
      void** pgc = xml.AddNode(menus, L"pgc");
      if (k == 1 && !choice.empty()) text(pgc, L"pre", choice);
      text(pgc, L"post", jump);
    }
    void** titles = xml.AddNode(titleset, L"titles");
    video(titles);
    // A title ends at the page that lists its title set.
    const int page = plan.menu ? std::max(0, plan.pageOfSet[size_t(t)]) : -1;
    const std::wstring end = Command(L"call vmgm menu %d;", plan.menu ? plan.S + page + 1 : counterMenu);
    for (const MENUPAGE_ITEM& p : set.m_vecPages) {
      void** pgc = xml.AddNode(titles, L"pgc");
      for (const std::wstring& file : PageFiles(doc, p))
        xml.SetAttributeValue(xml.AddNode(pgc, L"vob"), L"file", file.c_str());
      text(pgc, L"post", end);
    }
  }
  if (!xml.Save(m_strAuthorXml.c_str()))
    return AuthorFailed(QStringLiteral("Failed to write \"%1\". ").arg(QString::fromStdWString(m_strAuthorXml)));
  return 0;
}

int CDvdBuilder::AuthorFailed(const QString& text) {
  SendMsg(BUILD_EV_AUTHOR_TEXT, text);
  LogText(text + QStringLiteral("\r\n"));
  return -1;
}

QString CDvdBuilder::PrepareTarget() {
  if (m_szFolder.empty()) return QStringLiteral("No target DVD folder is set. ");
  const QString videoTs = QString::fromStdWString(EndWithSlash(m_szFolder) + L"VIDEO_TS");
  struct stat st {};
  if (lstat(videoTs.toUtf8().constData(), &st) == 0) {
    // The user's earlier disc is not removed unasked, and never through a link.
    const bool emptyFolder = S_ISDIR(st.st_mode) && QDir(videoTs).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                                         QDir::Hidden | QDir::System);
    if (!emptyFolder) return QStringLiteral("The target folder already holds \"%1\". ").arg(videoTs);
  } else if (!QDir().mkpath(videoTs)) {
    return QStringLiteral("Cannot create \"%1\". ").arg(videoTs);
  }
  return QString();
}

int CDvdBuilder::CallDvdauthor() {
  SendMsg(BUILD_EV_AUTHOR_TEXT, QStringLiteral("Starting dvd builder... "));
  Log(L"Starting dvd builder... \r\n");
  const QString target = PrepareTarget();
  if (!target.isEmpty()) return AuthorFailed(target);
  LogEx(L"Target dir: %ls \r\n", m_szFolder.c_str());
  const std::string program = toolrun::AppProgram("vtsforge");
  const QString xmlPath = QString::fromStdWString(m_strAuthorXml);
  LogText(QStringLiteral("\"%1\" -x \"%2\"\r\n").arg(QString::fromStdString(program), xmlPath));
  printf("startting author... \r\n");
  fflush(stdout);

  toolrun::ToolRunner run;
  run.SetRead(toolrun::ToolRunner::kReadMerged);
  if (!run.Start(program, {"-x", xmlPath.toStdString()})) {
    SendMsg(BUILD_EV_AUTHOR_TEXT, QStringLiteral("Start dvd builder failed. "));
    printf("start failed \r\n");
    fflush(stdout);
    return -1;
  }
  int progress = 0;
  const toolrun::ToolRunner::Outcome outcome = run.RelayLines(
      [this] { return Aborted(); },
      [&](const std::string& raw) {
        printf("%s\r\n", raw.c_str());
        const QString line = QString::fromLocal8Bit(raw.data(), qsizetype(raw.size()));
        LogText(line + QStringLiteral("\r\n"));
        if (toolrun::DvdauthorLine(raw).kind != toolrun::ToolLine::kEmpty) SendMsg(BUILD_EV_AUTHOR_TEXT, line);
        progress = std::min(progress + 10, kMaxProgress);
        SendMsg(BUILD_EV_AUTHOR_PROGRESS, uintptr_t(progress));
      });
  fflush(stdout);
  if (outcome == toolrun::ToolRunner::kAborted) return 0;
  SendMsg(BUILD_EV_AUTHOR_PROGRESS, uintptr_t(10000));
  // dvdauthor leaves a partial folder after its errors: only a clean end
  // with the disc's main IFO counts.
  const bool written =
      QFileInfo(QString::fromStdWString(EndWithSlash(m_szFolder) + L"VIDEO_TS/VIDEO_TS.IFO")).isFile();
  if (!run.EndedWell() || !written)
    return AuthorFailed(QStringLiteral("Dvd builder failed (exit status %1). ").arg(run.ExitCode()));
  return 0;
}
