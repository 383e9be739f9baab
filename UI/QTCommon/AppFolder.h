#pragma once
// The application folder with a trailing "/", for the resources of the
// program (images, languages ...). Follows GetAppPath, so MORVANTA_APP_DIR
// points it at the built folder in tests.
#include <QString>

QString AppFolder();
