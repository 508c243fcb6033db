#include "settingbasewindow.h"

#include "picturefile.h"

bool SettingBaseWindow::isLoadablePicture(const QString& path)
{
    // From the header: the layers decode the picture, off the GUI thread.
    return !readPictureSize(path).isEmpty();
}
