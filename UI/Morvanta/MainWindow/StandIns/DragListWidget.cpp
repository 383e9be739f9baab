/*
 * Builds the list control unchanged; the class only adds signals.
 */
#include "DragListWidget.h"

CDragListWidget::CDragListWidget(QWidget* parent) : QImageListCtrl(parent) {}
