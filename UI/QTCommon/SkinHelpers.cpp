#include "SkinHelpers.h"

#include "AppFolder.h"
#include "QImageButton.h"

namespace {

void* g_mainFrameImageData = nullptr;

QString ButtonPath(const QString& name) { return GetSkinDir() + "images/buttons/" + name; }

}  // namespace

QString GetSkinDir() { return AppFolder(); }

void SetButtonImageExQ(QImageButton* button, const QString& normal, const QString& down, const QString& hover,
                       const QString& disable, bool resize, bool stretch) {
  if (!button) return;
  button->setImages(ButtonPath(normal), ButtonPath(down), ButtonPath(hover), ButtonPath(disable), resize,
                    stretch);
}

void SetButtonImageExQ_skin(QImageButton* button, const QString& normal, const QString& down,
                            const QString& hover, const QString& disable, bool resize, bool stretch) {
  if (!button) return;
  button->setTextColor(0xFF000000, 0xFF000000, 0xFF000000, 0xFF7F7F7F);
  SetButtonImageExQ(button, normal, down, hover, disable, resize, stretch);
}

void SetButtonImageEx_skin(QImageButton* button, const char* normal, const char* down, const char* hover,
                           const char* disable, bool resize, bool stretch) {
  SetButtonImageExQ(button, QString::fromUtf8(normal), QString::fromUtf8(down), QString::fromUtf8(hover),
                    QString::fromUtf8(disable), resize, stretch);
}

void setButtonImageText(QImageButton* button, const QString& normal, const QString& down, const QString& hover,
                        const QString& disable, bool resize, bool stretch) {
  SetButtonImageExQ(button, normal, down, hover, disable, resize, stretch);
  if (button) button->setTextColor(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF7F7F7F);
}

void setMainFrameImageDataGloable(void* data) { g_mainFrameImageData = data; }
