#include "MainApp.h"
#include "Startup.h"

int main(int argc, char** argv) {
  return MorvantaMain(argc, argv, []() -> QWidget* { return new CMainApp(nullptr); });
}
