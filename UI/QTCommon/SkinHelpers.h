#pragma once
// Skin pictures of buttons by bare name from the application folder's
// "images/buttons/".
#include <QString>

class QImageButton;

// The application folder with a trailing "/".
QString GetSkinDir();

// Caption colours black (grey when disabled), then the four pictures.
void SetButtonImageExQ_skin(QImageButton* button, const QString& normal, const QString& down,
                            const QString& hover, const QString& disable, bool resize, bool stretch);
// The pictures only; a null button is ignored.
void SetButtonImageEx_skin(QImageButton* button, const char* normal, const char* down, const char* hover,
                           const char* disable, bool resize, bool stretch);
void SetButtonImageExQ(QImageButton* button, const QString& normal, const QString& down, const QString& hover,
                       const QString& disable, bool resize, bool stretch);
// The pictures, then caption colours white (grey when disabled).
void setButtonImageText(QImageButton* button, const QString& normal, const QString& down, const QString& hover,
                        const QString& disable, bool resize, bool stretch);
// Kept for the main frame's skin; nothing reads it.
void setMainFrameImageDataGloable(void* data);
