// The menu page's buttons as a DVD sub-picture: three layers (still,
// select, highlight) with one rectangle per entry and per navigation
// button, their description with every button named, and spuforge, which
// adds them to the page clip.
#include <QByteArray>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "DvdBuilder.h"
#include "DvdMenu.h"
#include "LogClient.h"
#include "ToolLines.h"
#include "ToolRunner.h"
#include "Xml/XMLMake.h"

namespace {

// The rectangle inside the page; empty when nothing of it is.
tagRECT ClipToPage(const tagRECT& r, int width, int height) {
  // Each side is clamped to the page: {-10, 5, 100, 50} on a 720 x 480 page gives {0, 5, 100, 50};
  // one wholly outside gives all zeros.
  tagRECT c{std::max(0, r.left), std::max(0, r.top), std::min(width, r.right), std::min(height, r.bottom)};
  if (c.right <= c.left || c.bottom <= c.top) return tagRECT{0, 0, 0, 0};
  return c;
}

bool IsEmpty(const tagRECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The rectangle (inside the layer) set to one colour.
void Fill(QImage& layer, const tagRECT& r, uint32_t colour) {
  // r must already lie inside a layer of 32-bit pixels, since rows are written as raw words;
  // callers clip it to the page first.
  for (int y = r.top; y < r.bottom; ++y) {
    auto* line = reinterpret_cast<uint32_t*>(layer.scanLine(y));
    std::fill(line + r.left, line + r.right, colour);
  }
}

// spumux warns of odd rows: the button goes out to whole row pairs.
tagRECT EvenRows(const tagRECT& r, int height) {
  // Top goes down and bottom up to even rows, with bottom capped at the last even row: top 5 and
  // bottom 51 on a 480-row page give 4 and 52; bottom 481 gives 480.
  tagRECT e = r;
  e.top &= ~1;
  e.bottom = std::min((e.bottom + 1) & ~1, height & ~1);
  return e;
}

// The largest bold font, up to 25 points, in which the text fits the box.
QFont FittingFont(const QString& text, const QSize& box) {
  // Tries 25 points down to 5; when nothing fits the font stays at 5. Two pixels of width are kept
  // free.
  QFont font(QStringLiteral("Times"), 25, QFont::Bold, false);
  for (int points = 25; points > 4; --points) {
    font.setPointSize(points);
    const QRect ink = QFontMetrics(font).boundingRect(QRect(QPoint(0, 0), box), Qt::AlignCenter, text);
    if (ink.width() <= box.width() - 2 && ink.height() <= box.height()) break;
  }
  return font;
}

// Weighted brightness from 0 to 255.
int Luma(uint32_t argb) { return (299 * qRed(argb) + 587 * qGreen(argb) + 114 * qBlue(argb)) / 1000; }

// Colours a viewer tells apart: at least this far in every channel sum.
bool FarApart(uint32_t a, uint32_t b) {
  // White and 0xFFFFD200 differ by 0 + 45 + 255 = 300, far enough; two greys 30 apart in each
  // channel sum to 90, not far enough.
  return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) >= 120;
}

}  // namespace

CDvdMenu::ButtonColours CDvdMenu::TextButtonColours(const MENUDATA_PARAM& page, const QImage& background,
                                                    const QRect& area) {
  // Light text on a dark background, dark on a light one.
  int64_t sum = 0, count = 0;
  // Every second pixel of every second row, with QRect's right and bottom taken as inside.
  for (int y = area.top(); y <= area.bottom(); y += 2)
    for (int x = area.left(); x <= area.right(); x += 2) {
      sum += Luma(background.pixel(x, y));
      ++count;
    }
  // An area with no samples counts as dark; otherwise a mean brightness below 128 is dark.
  const bool dark = count == 0 || sum / count < 128;
  ButtonColours c;
  c.normal = dark ? 0xFFFFFFFFu : 0xFF000000u;
  // The page's colours, opaque, when they differ from the text and from
  // each other; otherwise ones that do.
  c.select = 0xFF000000u | page.argbSelect;
  // The page's select colour, made opaque, stays when far from the text; otherwise a fixed one
  // chosen by the background's darkness.
  if (!FarApart(c.select, c.normal)) c.select = dark ? 0xFFFFD200u : 0xFF0050C8u;
  c.action = 0xFF000000u | page.argbHighlight;
  if (!FarApart(c.action, c.normal) || !FarApart(c.action, c.select)) {
    // Tried in order; when none is far from both, the last one is kept.
    for (uint32_t candidate : {0xFF30E030u, 0xFFE03030u, 0xFF3060FFu}) {
      c.action = candidate;
      if (FarApart(candidate, c.normal) && FarApart(candidate, c.select)) break;
    }
  }
  return c;
}

// Any other type gives an empty text, which MakeSpuButtons skips and AddTextButton draws nothing
// for.
const wchar_t* CDvdMenu::ButtonText(int32_t type) {
  switch (type) {
    case BTN_PLAY:
      return L"Play";
    case BTN_PREV:
      return L"Prev";
    case BTN_NEXT:
      return L"Next";
    case BTN_MENU:
      return L"Menu";
    default:
      return L"";
  }
}

std::vector<SPU_BUTTON> CDvdMenu::MakeSpuButtons(const MENUDATA_PARAM& page, int width, int height) {
  std::vector<SPU_BUTTON> out;
  // Each button is clipped to the page and widened to even rows; one that ends up empty is left
  // out and takes no name.
  auto add = [&](const tagRECT& rect, int32_t entry, int32_t type) {
    const tagRECT r = ClipToPage(rect, width, height);
    if (IsEmpty(r)) return;
    const tagRECT even = EvenRows(r, height);
    if (IsEmpty(even)) return;
    SPU_BUTTON b;
    // Names follow the buttons added so far: with three entries of which the second is off the
    // page, they get b1 and b2, and a Play button then gets b3.
    b.strName = L"b" + std::to_wstring(out.size() + 1);
    b.rc = even;
    b.nEntry = entry;
    b.nBtnType = type;
    out.push_back(b);
  };
  // Entries come first with their index and type 0, then navigation buttons with entry -1.
  for (size_t i = 0; i < page.vecRects.size(); ++i) add(page.vecRects[i], int32_t(i), 0);
  for (const BUTTON_ITEM& btn : page.vecBtns)
    if (*ButtonText(btn.type)) add(btn.rc, -1, btn.type);
  return out;
}

int CDvdMenu::AddImgButton(const tagRECT& rect) {
  const tagRECT r = ClipToPage(rect, m_imgStill.width(), m_imgStill.height());
  if (IsEmpty(r)) return 1;
  // The same rectangle in all three layers, each in the page's colour for that state; the result
  // is always 1.
  Fill(m_imgStill, r, m_pParam->argbStill);
  Fill(m_imgSelect, r, m_pParam->argbSelect);
  Fill(m_imgHighlight, r, m_pParam->argbHighlight);
  return 1;
}

int CDvdMenu::AddTextButton(const wchar_t* text, const tagRECT& rect) {
  const tagRECT r = ClipToPage(rect, m_imgStill.width(), m_imgStill.height());
  // Nothing is drawn for an empty area or text; the result is always 1.
  if (IsEmpty(r) || !text || !*text) return 1;
  const QRect area(r.left, r.top, r.right - r.left, r.bottom - r.top);
  const QString label = QString::fromWCharArray(text);
  const QFont font = FittingFont(label, area.size());
  const ButtonColours colours = TextButtonColours(*m_pParam, m_imgBackground, area);
  const std::pair<QImage*, uint32_t> layers[] = {
      {&m_imgStill, colours.normal}, {&m_imgSelect, colours.select}, {&m_imgHighlight, colours.action}};
  for (const auto& [layer, colour] : layers) {
    // The corner's colour before drawing is taken as the layer's colour there; every pixel in the
    // area that differs from it afterwards counts as text.
    const QRgb before = layer->pixel(r.left, r.top);
    {
      QPainter p(layer);
      // Anti-aliased edges past the rectangle would add colours to the layer.
      p.setClipRect(area);
      p.setFont(font);
      // Black only marks the pixels the text touches; they are recoloured below.
      p.setPen(QColor(0, 0, 0, 255));
      p.drawText(area, Qt::AlignCenter, label);
    }
    // The anti-aliased text leaves exactly one colour on the layer.
    for (int y = r.top; y < r.bottom; ++y) {
      auto* line = reinterpret_cast<uint32_t*>(layer->scanLine(y));
      for (int x = r.left; x < r.right; ++x)
        if (line[x] != before) line[x] = colour;
    }
  }
  return 1;
}

int CDvdMenu::AddFrame(int i, const tagRECT& rect) {
  const tagRECT r = ClipToPage(rect, m_imgSelect.width(), m_imgSelect.height());
  if (IsEmpty(r) || i < 0 || size_t(i) >= m_pParam->vecImage.size() || m_pParam->vecImage[size_t(i)].isNull())
    return 1;
  // The entry's picture, stretched to the rectangle, keeps only its alpha: every pixel takes the
  // select colour, so the select layer shows the picture's shape.
  QImage picture = m_pParam->vecImage[size_t(i)]
                       .scaled(r.right - r.left, r.bottom - r.top)
                       .convertToFormat(QImage::Format_ARGB32);
  const uint32_t colour = m_pParam->argbSelect & 0x00FFFFFFu;
  for (int y = 0; y < picture.height(); ++y) {
    auto* line = reinterpret_cast<uint32_t*>(picture.scanLine(y));
    for (int x = 0; x < picture.width(); ++x) line[x] = (line[x] & 0xFF000000u) | colour;
  }
  {
    QPainter p(&m_imgSelect);
    p.drawImage(r.left, r.top, picture);
  }
  // The highlight layer gets the whole rectangle.
  Fill(m_imgHighlight, r, m_pParam->argbHighlight);
  return 1;
}

bool CDvdMenu::WriteDescription(const std::wstring& path, const std::vector<SPU_BUTTON>& buttons) const {
  XMLMake xml(1, nullptr);
  // Each node is added only when its parent was, so one failure leaves spu null and nothing is
  // saved.
  void** root = xml.AddNode(nullptr, L"subpictures");
  void** stream = root ? xml.AddNode(root, L"stream") : nullptr;
  void** spu = stream ? xml.AddNode(stream, L"spu") : nullptr;
  if (!spu) return false;
  // The same three file names GenerateMenu saves the layers under.
  const std::wstring still = m_szTempDir + L"still.png", high = m_szTempDir + L"high.png",
                     select = m_szTempDir + L"select.png";
  bool ok = xml.SetAttributeValue(spu, L"start", L"00:00:00.0") && xml.SetAttributeValue(spu, L"image", still.c_str()) &&
            xml.SetAttributeValue(spu, L"highlight", high.c_str()) &&
            xml.SetAttributeValue(spu, L"select", select.c_str()) && xml.SetAttributeValue(spu, L"force", L"yes");
  for (const SPU_BUTTON& b : buttons) {
    // After the first failed attribute no further buttons are added and ok stays false.
    void** node = ok ? xml.AddNode(spu, L"button") : nullptr;
    ok = node && xml.SetAttributeValue(node, L"name", b.strName.c_str()) &&
         xml.SetAttributeValue(node, L"x0", std::to_wstring(b.rc.left).c_str()) &&
         xml.SetAttributeValue(node, L"y0", std::to_wstring(b.rc.top).c_str()) &&
         xml.SetAttributeValue(node, L"x1", std::to_wstring(b.rc.right).c_str()) &&
         xml.SetAttributeValue(node, L"y1", std::to_wstring(b.rc.bottom).c_str());
  }
  // Save counts as success only when it returns 1.
  return ok && xml.Save(path.c_str()) == 1;
}

int CDvdMenu::GenerateMenu() {
  SendMsg(BUILD_EV_MENU_TEXT, QStringLiteral("Prepare to start menu maker...."));
  MENUDATA_PARAM& page = *m_pParam;
  // Entry rectangles are always coloured blocks; navigation buttons are blocks over a picture
  // background and text over the plain one.
  for (const tagRECT& r : page.vecRects) AddImgButton(r);
  for (const BUTTON_ITEM& b : page.vecBtns) {
    if (m_bImageBackground)
      AddImgButton(b.rc);
    else
      AddTextButton(ButtonText(b.type), b.rc);
  }
  const QString dir = QString::fromStdWString(m_szTempDir);
  bool saved = m_imgStill.save(dir + QStringLiteral("still.png"), "PNG");
  // Each save runs before && saved, so all three are attempted even after one fails.
  saved = m_imgHighlight.save(dir + QStringLiteral("high.png"), "PNG") && saved;
  saved = m_imgSelect.save(dir + QStringLiteral("select.png"), "PNG") && saved;
  if (!saved) Log(L"Saving the menu layers failed.\r\n");
  // The button list comes from the page's rectangles; it goes into the description and, on
  // success, to the page.
  const std::vector<SPU_BUTTON> buttons = MakeSpuButtons(page, m_nWidth, m_nHeight);
  const std::wstring xml = m_szTempDir + L"menupara.xml";
  saved = saved && WriteDescription(xml, buttons);
  // An abort or any failure returns -1 and leaves strMenuFile and vecSpuButtons as they were.
  if (saved && !Aborted() && CallSpumux(xml.c_str())) {
    page.strMenuFile = m_strOutMpg;
    page.vecSpuButtons = buttons;
    return 0;
  }
  return -1;
}

int CDvdMenu::CallSpumux(const wchar_t* xml) {
  SendMsg(BUILD_EV_MENU_TEXT, QStringLiteral("Startting menu maker...."));
  const std::string program = toolrun::AppProgram("spuforge");
  const QString description = QString::fromWCharArray(xml);
  toolrun::ToolRunner run;
  run.SetRead(toolrun::ToolRunner::kReadStderr);
  // The page clip from GenerateMpg goes in and the button clip comes out at m_strOutMpg, which
  // GenerateMenu then hands to the page.
  run.SetInputFile(QString::fromStdWString(m_strSrcMpg).toStdString());
  run.SetOutputFile(QString::fromStdWString(m_strOutMpg).toStdString());
  Log(L"startting spumux... \r\n");
  Log((QStringLiteral("\"%1\" \"%2\"\r\n").arg(QString::fromStdString(program), description)).toStdWString().c_str());
  if (!run.Start(program, {description.toStdString()})) {
    SendMsg(BUILD_EV_MENU_TEXT, QStringLiteral("Start menu maker failed."));
    Log(L"start failed \r\n");
    return 0;
  }
  // Each stderr line moves progress one step, a twentieth of the sub-picture share: 100 with a
  // range of 10000 and 0.2. Line progress stops five steps short (base + 9500); only success
  // reaches the end.
  const int step = std::max(1, int(m_nProgressRange * m_dSpuShare / 20));
  const int limit = m_nProgressBase + m_nProgressRange - 5 * step;
  bool failed = false;
  const toolrun::ToolRunner::Outcome outcome = run.RelayLines(
      [this] { return Aborted(); },
      [&](const std::string& raw) {
        const QString line = QString::fromLocal8Bit(raw.data(), qsizetype(raw.size())).trimmed();
        // spumux carries on after its errors and passes the clip through bare.
        if (toolrun::SpumuxLine(raw).kind == toolrun::ToolLine::kError) failed = true;
        if (!line.isEmpty()) {
          fprintf(stdout, "%s\r\n", raw.c_str());
          SendMsg(BUILD_EV_MENU_TEXT, line);
          Log((line + QStringLiteral("\r\n")).toStdWString().c_str());
        }
        ReportProgress(std::min(m_nProgressCur + step, limit));
      });
  // An abort gives 0 whatever the tool did.
  if (outcome == toolrun::ToolRunner::kAborted || Aborted()) return 0;
  const bool exitedWell = run.EndedWell();
  const QFileInfo out(QString::fromStdWString(m_strOutMpg));
  // An error line, a bad exit or a missing or empty output clip each mean failure; the exit alone
  // is not trusted.
  if (failed || !exitedWell || !out.isFile() || out.size() == 0) {
    SendMsg(BUILD_EV_MENU_TEXT, QStringLiteral("Menu maker failed."));
    Log(L"menu maker failed \r\n");
    return 0;
  }
  ReportProgress(m_nProgressBase + m_nProgressRange);
  return 1;
}
