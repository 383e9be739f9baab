#pragma once
// The file information dialog over some records, run modally.
#include <QList>
#include <QWidget>

#include "MediaFileData.h"

void ShowRecordsInfo(QWidget* parent, const QList<const VIDEOFILE_DATA*>& records);
