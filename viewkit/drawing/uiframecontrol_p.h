#pragma once
// Private record of UIFrameControl: a picture per state and the state shown.
// GUI thread only.

#include "uicontrol_p.h"
#include "uiframecontrol.h"

#include <array>

class VIEWKIT_EXPORT UIFrameControlPrivate : public UIControlPrivate {
public:
    std::array<QString, 5> paths;  // in state order
    unsigned frameType : 5;
    unsigned hovered : 1;
    unsigned pressed : 1;
    unsigned enabled : 1;
    unsigned checked : 1;

    UIFrameControlPrivate()
        : frameType(FrameDrawer::OnePiece)
        , hovered(false)
        , pressed(false)
        , enabled(true)
        , checked(false)
    {
    }
};
