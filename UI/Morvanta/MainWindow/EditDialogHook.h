#pragma once
// How the title panel opens the title editing dialog: a factory that the
// editor installs. It runs the dialog modally on the record's path, edit
// settings (changed in place) and media information, and answers whether
// it was accepted. Without one, editing does nothing.
#include <QWidget>

#include <functional>

#include "MediaFileData.h"

using EditDialogFactory = std::function<bool(QWidget* parent, VIDEOFILE_DATA* record)>;

// The installed factory; empty until the editor installs one.
EditDialogFactory& TitleEditDialog();
