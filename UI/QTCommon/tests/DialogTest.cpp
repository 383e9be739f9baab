// The media information and snapshot settings dialogs and the text
// formatters they use.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>

#include <string>

#include "BmpMessageBox.h"
#include "DecodeFront/DecodeFront.h"
#include "GuiTestSupport.h"
#include "LanguageFixtures.h"
#include "MediaInfo.h"
#include "MediaInfoDlg.h"
#include "ProbeFields.h"
#include "QFormat.h"
#include "QImageButton.h"
#include "SnapSettingDlg.h"
#include "TestFiles.h"
#include "International.h"

namespace {

TEST(QFormat, ReplacesOnePlaceholderAsText) {
  const struct {
    const char* format;
    const char* expected;
  } cases[] = {{"a %s b", "a X b"},     {"%s and %s", "X and %s"}, {"100%% %s", "100% X"},
               {"%n %x %d %s", "%n %x %d X"}, {"no placeholder", "no placeholder"}, {"%", "%"},
               {"end %", "end %"}};
  for (const auto& c : cases) EXPECT_EQ(QFORMAT1(c.format, "X"), c.expected) << c.format;
  EXPECT_EQ(QFORMATD("Video %d (%s)", 224), "Video 224 (%s)");
  const QString longFormat = QString(2000, 'y') + "%s";
  EXPECT_EQ(QFORMAT1(longFormat, "Z").size(), 2001);
  EXPECT_EQ(QFORMAT(L"%d kbps", 384), "384 kbps");
  EXPECT_EQ(QFORMAT(L"%ls", std::wstring(3000, L'w').c_str()).size(), 3000);
}

// English, or a language of the given texts written without the tool's
// placeholder check (a damaged file).
class LanguageScope {
 public:
  explicit LanguageScope(const langtest::Texts& texts) {
    const std::string dir = langtest::MakeAppFolder();
    if (!texts.empty()) {
      const std::string source = langtest::WriteSource(dir, "Test", texts);
      EXPECT_EQ(langtest::RunTool("Test", source, dir + "/Languages/Test.xml"), 0);
    }
    MLInit(langtest::Wide(dir + "/Languages/*.xml").c_str());
    EXPECT_EQ(MLLoadLanguageResByName(texts.empty() ? L"English" : L"Test"), 1);
  }
};

class MediaInfoDlgTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    DecLibInit(0);
    const std::string dir = mvtest::MakeTempDir("ts");
    path = new std::string(dir + "/two.ts");
    const int status = mvtest::RunProgram(
        {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=1", "-f",
         "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1", "-f", "lavfi", "-i",
         "testsrc=size=352x288:rate=25:duration=1", "-f", "lavfi", "-i",
         "sine=frequency=660:sample_rate=44100:duration=1", "-map", "0", "-map", "1", "-map", "2", "-map", "3",
         "-c:v", "mpeg2video", "-c:a", "ac3", "-ac", "2", "-program", "title=A:st=0:st=1", "-program",
         "title=B:st=2:st=3", "-f", "mpegts", *path});
    ASSERT_EQ(status, 0);
  }
  static void TearDownTestSuite() {
    DecLibRelease();
    delete path;
  }
  static QStringList Texts(QTreeWidgetItem* item) {
    QStringList out;
    for (int i = 0; i < item->childCount(); ++i) out << item->child(i)->text(0);
    return out;
  }
  static std::string* path;
};

std::string* MediaInfoDlgTest::path = nullptr;

TEST_F(MediaInfoDlgTest, ShowsOnlyTheFirstProgramsStreams) {
  LanguageScope english({});
  CMediaInfoDlg dialog;
  dialog.m_strFiles << QString::fromStdString(*path);
  mvgui::Screenshot(&dialog, "media_info");
  ASSERT_EQ(dialog.ui.infoList->topLevelItemCount(), 1);
  QTreeWidgetItem* top = dialog.ui.infoList->topLevelItem(0);
  EXPECT_EQ(top->text(0), QString::fromStdString(*path));
  ASSERT_EQ(top->childCount(), 3);  // General, one video, one audio
  EXPECT_EQ(top->child(0)->text(0), "General");
  EXPECT_TRUE(top->child(1)->text(0).startsWith("Video ")) << top->child(1)->text(0).toStdString();
  EXPECT_TRUE(top->child(2)->text(0).startsWith("Audio ")) << top->child(2)->text(0).toStdString();
  const auto video = mvtest::ProbeFields(*path, "v:0", "stream=width,height");
  const auto audio = mvtest::ProbeFields(*path, "a:0", "stream=sample_rate,channels");
  const QStringList videoRows = Texts(top->child(1));
  EXPECT_TRUE(videoRows.contains(QString("Resolution: %1 x %2")
                                     .arg(QString::fromStdString(video.at("width")),
                                          QString::fromStdString(video.at("height")))))
      << videoRows.join("|").toStdString();
  EXPECT_TRUE(videoRows.contains("Frame rate: 25.00 fps")) << videoRows.join("|").toStdString();
  const QStringList audioRows = Texts(top->child(2));
  EXPECT_TRUE(audioRows.contains("Sample rate: " + QString::fromStdString(audio.at("sample_rate")) + " Hz"))
      << audioRows.join("|").toStdString();
  EXPECT_TRUE(audioRows.contains("Channels: " + QString::fromStdString(audio.at("channels"))))
      << audioRows.join("|").toStdString();
  const QStringList general = Texts(top->child(0));
  EXPECT_TRUE(general.contains("Complete name: " + QString::fromStdString(*path)));
  EXPECT_TRUE(general.filter("Bitrate: ").size() == 1 && general.filter("%").isEmpty())
      << general.join("|").toStdString();
  EXPECT_TRUE(general.contains("Duration: 00:00:01")) << general.join("|").toStdString();
}

TEST_F(MediaInfoDlgTest, ShownAgainItKeepsOneEntryPerFile) {
  LanguageScope english({});
  CMediaInfoDlg dialog;
  dialog.m_strFiles << QString::fromStdString(*path) << QString::fromStdString(*path);
  MEDIA_FILE_INFO* mine = GetMediaInfo(QString::fromStdString(*path).toStdWString().c_str(), 0);
  ASSERT_NE(mine, nullptr);
  dialog.m_pInfos << mine;
  dialog.m_nCurrent = 1;
  mvgui::Screenshot(&dialog, "media_info_two");
  dialog.hide();
  dialog.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(dialog.ui.fileBox->count(), 2);
  EXPECT_EQ(dialog.m_pInfos.size(), 2);
  EXPECT_EQ(dialog.m_bOwned.size(), 2);
  EXPECT_EQ(dialog.m_bOwned, (QList<bool>{false, true}));
  dialog.ui.fileBox->setCurrentIndex(0);
  EXPECT_EQ(dialog.m_bOwned, (QList<bool>{false, true}));
  {
    // The destructor releases only what the dialog fetched.
    CMediaInfoDlg other;
    other.m_strFiles << QString::fromStdString(*path);
    other.m_pInfos << mine;
    other.show();
    QCoreApplication::processEvents();
  }
  EXPECT_GT(mine->nProgramCount, 0);
  EXPECT_EQ(mine->pPrograms[0].nVideoCount, 1);
  dialog.hide();
  ReleaseMediaInfo(mine);
  dialog.m_pInfos[0] = nullptr;
}

TEST_F(MediaInfoDlgTest, DamagedLanguageTextsDoNotCrashIt) {
  LanguageScope damaged({{"Video X", "Video %s %n %d %s"},
                         {"Complete name x", "%s %s %n %x %%"},
                         {"Duration X", "%n%n%n%s"},
                         {"Bitrate X", "%s %n %1"},
                         {"Resolution X X", "%s %d"}});
  CMediaInfoDlg dialog;
  dialog.m_strFiles << QString::fromStdString(*path);
  dialog.show();
  QCoreApplication::processEvents();
  QTreeWidgetItem* top = dialog.ui.infoList->topLevelItem(0);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(Texts(top->child(0))[0], QString::fromStdString(*path) + " %s %n %x %");
  EXPECT_TRUE(top->child(1)->text(0).startsWith("Video %s %n ")) << top->child(1)->text(0).toStdString();
  dialog.hide();
}

// ---------------------------------------------------------------------------

TEST(SnapSettingDlg, OkWithACreatableFolderReturnsItAndTheFormat) {
  LanguageScope english({});
  const QString folder = QString::fromStdString(mvtest::MakeTempDir("snap")) + "/a/b/c";
  CSnapSettingDlg dialog;
  dialog.m_strSaveDir = folder;
  dialog.m_strFormat = "JPG";
  QTimer::singleShot(0, &dialog, [&] {
    mvgui::Screenshot(&dialog, "snap_settings", false);
    dialog.ui.okBtn->click();
  });
  EXPECT_EQ(dialog.exec(), QDialog::Accepted);
  EXPECT_EQ(dialog.m_strSaveDir, folder);
  EXPECT_EQ(dialog.m_strFormat, "JPG");
  EXPECT_TRUE(QDir(folder).exists());
}

TEST(SnapSettingDlg, LowerCaseJpgSelectsNothing) {
  CSnapSettingDlg dialog;
  dialog.m_strSaveDir = QString::fromStdString(mvtest::MakeTempDir("snap2"));
  dialog.m_strFormat = "jpg";
  QTimer::singleShot(0, &dialog, [&] {
    EXPECT_EQ(dialog.ui.formatBox->currentIndex(), -1);
    dialog.ui.okBtn->click();
  });
  EXPECT_EQ(dialog.exec(), QDialog::Accepted);
  EXPECT_EQ(dialog.m_strFormat, "");
}

TEST(SnapSettingDlg, AFolderThatCannotBeMadeShowsTheBoxAndRejects) {
  CSnapSettingDlg dialog;
  dialog.m_strSaveDir = "/proc/no/such/folder";
  dialog.m_strFormat = "BMP";
  bool boxSeen = false;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w != &dialog && w->isVisible() && w->inherits("QDialog")) {
        boxSeen = true;
        for (QImageButton* b : w->findChildren<QImageButton*>()) b->click();
      }
    }
  });
  closer.start(50);
  QTimer::singleShot(0, &dialog, [&] { dialog.ui.okBtn->click(); });
  EXPECT_EQ(dialog.exec(), QDialog::Rejected);
  EXPECT_TRUE(boxSeen);
  EXPECT_EQ(dialog.m_strSaveDir, "/proc/no/such/folder");
  EXPECT_EQ(dialog.m_strFormat, "BMP");
}

}  // namespace
