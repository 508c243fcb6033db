#pragma once
// The camera layer's value record, copied by value between the layer item,
// its composition layer, its settings window and the scene file.

#include <QMetaType>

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

Q_DECLARE_METATYPE(CameraParam)
