/*
 * Records each request by name. PlayFile keeps the last request in lastRequest and answers with
 * playResult; showing and hiding the widget are recorded too.
 */
#include "QPlayerUI.h"

#include <QPainter>

QPlayerUI::QPlayerUI(QWidget* parent) : QWidget(parent) {}

void QPlayerUI::setParentWindowRef(HWND) { record("setParentWindowRef"); }

bool QPlayerUI::PlayFile(PLAYER_VIDEOFILE_DATA& data, bool play) {
  record(play ? "PlayFile(play)" : "PlayFile");
  lastRequest = data;
  return playResult;
}

void QPlayerUI::Stop() { record("Stop"); }
void QPlayerUI::Close() { record("Close"); }

// A dark video area inside a light frame, so that screenshots show where it is.
void QPlayerUI::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0xF4, 0xF8, 0xFC));
  // The inner area leaves 9 pixels on three sides and 100 at the bottom.
  painter.fillRect(rect().adjusted(9, 9, -9, -100), QColor(0x10, 0x10, 0x10));
}

void QPlayerUI::showEvent(QShowEvent* event) {
  record("show");
  QWidget::showEvent(event);
}

void QPlayerUI::hideEvent(QHideEvent* event) {
  record("hide");
  QWidget::hideEvent(event);
}
