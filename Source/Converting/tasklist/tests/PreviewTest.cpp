// The preview view of a task list receives the conversion's pictures, and
// showing or hiding it shows or hides its widget.
#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QWidget>
#include <QWindow>

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "ImageView.h"
#include "TaskTestSupport.h"

namespace {

using tasktest::TaskFixture;

// Mesa unloads its GL driver when the display closes; what the driver's
// globals still held would then read as leaked, from a library no longer
// there to name. Kept loaded, the leak check sees those references.
void KeepGLDriversLoaded() {
  std::vector<std::string> drivers;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        if (info->dlpi_name && std::strstr(info->dlpi_name, "_dri.so"))
          static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
        return 0;
      },
      &drivers);
  for (const std::string& driver : drivers) dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

class PreviewTest : public TaskFixture {};

TEST_F(PreviewTest, ViewShowsConversionFrames) {
  mvgui::App();
  QWidget window;
  window.setGeometry(40, 40, 400, 320);
  window.show();
  ASSERT_TRUE(mvgui::WaitFor([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
  HCONVLIST list = api.CLCreate();
  const tagRECT rect{20, 20, 372, 308};
  IYv12View* view = api.CLInitPreview(list, &window, &rect);
  ASSERT_NE(view, nullptr);
  auto getHwnd = reinterpret_cast<QWidget* (*)(IYv12View*)>(dlsym(api.lib, "EVGetHwnd"));
  ASSERT_NE(getHwnd, nullptr);
  QWidget* widget = getHwnd(view);
  ASSERT_NE(widget, nullptr);
  TaskItem t = Task(Vob(), dir + "/preview.mpg", 3);
  api.CLAddTaskItem(list, &t);
  api.CLSetCallbackMsgHandler(list, &tasktest::OnMessage);
  ASSERT_EQ(api.CLRun(list, &window, 0), 1);
  // Paused part-way, the view holds the last picture the engine reported
  // (the closing report clears it).
  ASSERT_TRUE(mvgui::WaitFor([&] {
    tagConvertProgressInfo p;
    api.CLGetProgressInfo(list, &p);
    return p.nTaskProgress > 1000 || api.CLWait(list, 0) == 0;
  }));
  EXPECT_EQ(api.CLPause(list), 1);
  QElapsedTimer settle;
  settle.start();
  mvgui::WaitFor([&] { return settle.elapsed() > 300; });
  // The views draw through OpenGL, which the widget's own grab does not show.
  const QImage shot = mvgui::Screenshot(&window, "preview", false);
  EXPECT_EQ(api.CLResume(list), 0);
  // A picture of the colourful test source, not an empty view.
  int coloured = 0;
  for (int y = 40; y < 300; y += 10)
    for (int x = 40; x < 360; x += 10) {
      const QColor c = shot.pixelColor(x, y);
      coloured += std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 80;
    }
  EXPECT_GT(coloured, 100);
  ASSERT_TRUE(mvgui::WaitFor([&] { return api.CLWait(list, 0) == 0; }));
  EXPECT_EQ(tasktest::TheSeen().Take().back().message, uint32_t(CL_MSG_END));
  api.CLShowPreview(list, 0);
  EXPECT_FALSE(widget->isVisible());
  api.CLShowPreview(list, 1);
  EXPECT_TRUE(widget->isVisible());
  api.CLDestroy(list);
  KeepGLDriversLoaded();
}

}  // namespace
