#pragma once
// Takes the URLs the desktop services would open.
#include <QList>
#include <QObject>
#include <QUrl>

class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> urls;

 public slots:
  void open(const QUrl& url) { urls.append(url); }
};
