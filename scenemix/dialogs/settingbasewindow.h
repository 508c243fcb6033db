#pragma once
// What a settings window with an opacity control keeps: the control once
// found and the opacity, and whether a path names a picture the layers can
// show.

#include <QString>

class UIControl;

class SettingBaseWindow {
public:
    // The control is set and the opacity lies in 0..100.
    bool isValid() const { return m_control && m_alpha >= 0 && m_alpha <= 100; }
    // Read as the picture layers read their files (regular files only, a
    // size the engine takes), from the header.
    static bool isLoadablePicture(const QString& path);

protected:
    UIControl* m_control = nullptr;
    int m_alpha = 100;
};
