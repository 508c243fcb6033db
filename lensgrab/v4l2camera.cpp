/*
 * Finds cameras by walking the numbered video nodes, reads their modes and opens sessions on them.
 * Each call opens the node afresh and asks it directly; only the folder name is kept between
 * calls. The caller takes a device from listDevices(), picks a mode from listModes() and passes
 * the device to open(), which checks its identity again before the node moves into a V4l2Session.
 * Interpreting the answers is left to the lensgrab::v4l2 functions, while failures to open or ask
 * are logged here.
 */
#include "v4l2camera.h"

#include "logger.h"
#include "paths.h"
#include "v4l2answers.h"
#include "v4l2devicenode.h"
#include "v4l2session.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

using lensgrab::CameraDevice;
using lensgrab::CameraMode;

namespace {

constexpr const char* kNodePrefix = "video";

// The number of a "video<N>" node, or -1 for any other name.
long nodeNumber(const char* name)
{
    const size_t prefix = std::strlen(kNodePrefix);
    if (std::strncmp(name, kNodePrefix, prefix) != 0 || name[prefix] == '\0')
        return -1;
    // The whole rest of the name has to be a number: "video10" gives 10, while "video2x" stops at
    // the 'x' and "video-1" is negative, so both give -1.
    char* end = nullptr;
    const long number = std::strtol(name + prefix, &end, 10);
    return (*end == '\0' && number >= 0) ? number : -1;
}

// Video nodes of the folder in number order: video2 before video10.
bool listVideoNodes(const std::string& folder, std::vector<std::string>& paths)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        logError("V4l2Camera::listDevices cannot read the device folder, folder = %s, error = %s", folder.c_str(),
                 V4l2DeviceNode::errorText(errno));
        return false;
    }
    std::vector<std::pair<long, std::string>> nodes;
    while (const dirent* entry = ::readdir(dir)) {
        const long number = nodeNumber(entry->d_name);
        if (number >= 0)
            nodes.emplace_back(number, kxplat::joinPath(folder, entry->d_name));
    }
    ::closedir(dir);
    // Pairs sort by number first. The order matters beyond looks: distinctDevices() keeps the
    // first node of a camera, which is therefore its lowest-numbered matching one.
    std::sort(nodes.begin(), nodes.end());
    for (auto& node : nodes)
        paths.push_back(std::move(node.second));
    return true;
}

} // namespace

V4l2Camera::V4l2Camera(std::string deviceFolder) : m_deviceFolder(std::move(deviceFolder)) {}

// False means only that the folder could not be read. A node that cannot be opened or does not
// answer is logged and skipped, so one busy or foreign node does not hide the others, and true
// with nothing added means no camera was found. Results are appended to `devices`.
bool V4l2Camera::listDevices(std::vector<CameraDevice>& devices)
{
    std::vector<std::string> paths;
    if (!listVideoNodes(m_deviceFolder, paths))
        return false;
    std::vector<CameraDevice> found;
    for (const std::string& path : paths) {
        V4l2DeviceNode node(path);
        if (!node.isOpen()) {
            logWarning("V4l2Camera::listDevices cannot open, path = %s, error = %s", path.c_str(),
                       V4l2DeviceNode::errorText(node.openError()));
            continue;
        }
        v4l2_capability capability{};
        const int result = node.ask(VIDIOC_QUERYCAP, &capability);
        if (result != 0) {
            logWarning("V4l2Camera::listDevices not a V4L2 device, path = %s, error = %s", path.c_str(),
                       V4l2DeviceNode::errorText(result));
            continue;
        }
        if (auto device = lensgrab::v4l2::captureDeviceFrom(capability, path))
            found.push_back(std::move(*device));
    }
    const std::vector<CameraDevice> distinct = lensgrab::v4l2::distinctDevices(found);
    devices.insert(devices.end(), distinct.begin(), distinct.end());
    return true;
}

// The modes are appended to `modes`. A return of 0 may still add none, when the device offers no
// format the engine converts.
int V4l2Camera::listModes(const CameraDevice& device, std::vector<CameraMode>& modes)
{
    V4l2DeviceNode node(device.path);
    if (!node.isOpen()) {
        logError("V4l2Camera::listModes cannot open, path = %s, error = %s", device.path.c_str(),
                 V4l2DeviceNode::errorText(node.openError()));
        return node.openError();
    }
    const int result = lensgrab::v4l2::readModes(node, modes);
    if (result != 0)
        logError("V4l2Camera::listModes VIDIOC_ENUM_FMT failed, path = %s, error = %s", device.path.c_str(),
                 V4l2DeviceNode::errorText(result));
    return result;
}

int V4l2Camera::open(const CameraDevice& device, std::unique_ptr<lensgrab::CameraSession>& session)
{
    V4l2DeviceNode node(device.path);
    if (!node.isOpen()) {
        logError("V4l2Camera::open cannot open, path = %s, error = %s", device.path.c_str(),
                 V4l2DeviceNode::errorText(node.openError()));
        return node.openError();
    }
    // Nodes are renumbered when cameras come and go: make sure this is still
    // the camera that was listed.
    v4l2_capability capability{};
    const int result = node.ask(VIDIOC_QUERYCAP, &capability);
    const std::optional<CameraDevice> found =
        result == 0 ? lensgrab::v4l2::captureDeviceFrom(capability, device.path) : std::nullopt;
    // The bus information is compared, not the name, because two cameras of one model share their
    // card name. A node that no longer answers, or is no capture device now, ends in ENODEV as
    // well.
    if (!found || found->identity != device.identity) {
        logError("V4l2Camera::open the camera is gone, path = %s, identity = %s", device.path.c_str(),
                 device.identity.c_str());
        return ENODEV;
    }
    // The descriptor that was just checked is the one handed on. Opening the path a second time
    // could reach a different camera. On the error returns above, `session` is left as it was.
    session = std::make_unique<V4l2Session>(std::move(node));
    return 0;
}
