#pragma once
// The item data roles of the layer manager's rows and of the camera
// settings window's size list, by their numbers. They sit above
// Qt::DisplayRole and friends but below Qt::UserRole (256), as the rows have
// always numbered them; every reader and writer uses these names.

#include <Qt>

namespace layerroles {

constexpr int kRowKind = 33;    // int: kLayerRowKind for a layer row
constexpr int kCombine = 34;    // bool: the layer takes part in the composition
constexpr int kRowHeight = 35;  // int: pixels; unset or not positive: 30
constexpr int kLayerType = 36;  // int: a CMLayer::Type
constexpr int kLayerName = 37;  // QString
constexpr int kHandle = 38;     // uint: the composition layer's handle

// The only row kind the layer row item shows.
constexpr int kLayerRowKind = 100;

// Camera settings: a size entry's width and height.
constexpr int kCameraWidth = 132;
constexpr int kCameraHeight = 133;

} // namespace layerroles
