#include "settingbasewindow.h"

#include "picturefile.h"

#include <QImage>

bool SettingBaseWindow::isLoadablePicture(const QString& path)
{
    return !path.isEmpty() && !readPictureFile(path).isNull();
}
