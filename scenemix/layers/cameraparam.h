#pragma once
// The camera layer's value record, copied by value between the layer item,
// its composition layer, its settings window and the scene file.

#include <QMetaType>
#include <QSize>
#include <QString>

#include <cstdint>
#include <string>

struct CameraParam {
    std::wstring device;  // as the camera engine lists it
    int deviceWidth = 0;  // capture size in pixels
    int deviceHeight = 0;
    uint32_t keyColor = 0x00FF00;  // chroma key, 0xRRGGBB; stored, not applied
    float sensitivity = 0.05f;
    float blend = 0.8f;
    bool flag = false;  // travels with the record; nothing reads it
};

// The record of a camera named by the engine's device name, at a capture size.
inline CameraParam cameraParamOf(const QString& device, const QSize& captureSize, uint32_t keyColor,
                                 float sensitivity, float blend, bool flag)
{
    CameraParam param;
    param.device = device.toStdWString();
    param.deviceWidth = captureSize.width();
    param.deviceHeight = captureSize.height();
    param.keyColor = keyColor;
    param.sensitivity = sensitivity;
    param.blend = blend;
    param.flag = flag;
    return param;
}

Q_DECLARE_METATYPE(CameraParam)
