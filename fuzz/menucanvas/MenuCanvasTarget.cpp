// The menu page canvas reader: the canvas sub-tree of a project file is
// loaded into a canvas, and what loaded must save and load again to the
// same items.
#include <QApplication>
#include <QGraphicsItem>
#include <QGraphicsRectItem>
#include <QList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "CanvasFile.h"
#include "DiagramScene.h"
#include "FuzzSupport.h"
#include "PicItem.h"

namespace {

// Made once and never deleted: Qt's own globals are gone by the time exit
// handlers would run its destructor.
QApplication* g_app = nullptr;
int g_argc = 1;
char g_name[] = "fuzz_menucanvas";
char* g_argv[] = {g_name, nullptr};
std::string g_input, g_saved;

// The canvas's own items: all but its background and selection rectangle.
int ItemCount(CDiagramScene& scene) {
  QList<QGraphicsItem*> items = scene.items();
  items.removeAll(static_cast<QGraphicsItem*>(scene.backgroundItem()));
  items.removeAll(static_cast<QGraphicsItem*>(scene.rubberItem()));
  return int(items.size());
}

}  // namespace

// Qt and fontconfig keep caches for the life of the process.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_options() {
  return "suppressions=" MVFUZZ_QT_SUPPRESSIONS ":print_suppressions=0";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mvfuzz::UseAppFolder();
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  g_app = new QApplication(g_argc, g_argv);
  g_input = std::string(mvfuzz::WorkFolder()) + "/canvas.xml";
  g_saved = std::string(mvfuzz::WorkFolder()) + "/saved.xml";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mvfuzz::WriteFileOrDie(g_input.c_str(), data, size);
  CDiagramScene scene;
  if (!canvastest::LoadCanvas(scene, g_input)) return 0;
  const int loaded = ItemCount(scene);

  MVFUZZ_CHECK(canvastest::SaveCanvas(scene, g_saved));
  CDiagramScene again;
  MVFUZZ_CHECK(canvastest::LoadCanvas(again, g_saved));
  MVFUZZ_CHECK(ItemCount(again) == loaded);
  // Saving drops nothing that was read from a saved canvas either.
  MVFUZZ_CHECK(canvastest::SaveCanvas(again, g_saved));
  MVFUZZ_CHECK(canvastest::LoadCanvas(scene, g_saved));
  MVFUZZ_CHECK(ItemCount(scene) == loaded);
  return 0;
}
