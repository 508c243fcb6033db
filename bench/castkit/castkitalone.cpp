// Our desktop live through the facade in a process of its own, as the
// benchmark runs it beside the reference programs: no viewer and no painter
// of the bench shares its memory or its CPU, and it has its libraries to
// itself as they have theirs. It captures the window it is given, publishes
// to the address it is given and stops at "stop" on its standard input,
// printing where frames were dropped first.
//
//   castkit_alone INSTALL_FOLDER WINDOW APPLICATION_URL STREAM VIDEO_RATIO FPS KBPS

#include "desktopliverig.h"

#include <QApplication>
#include <QSocketNotifier>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kArguments = 8;

} // namespace

int main(int argc, char** argv)
{
    if (argc != kArguments) {
        std::fprintf(stderr,
                     "usage: %s INSTALL_FOLDER WINDOW APPLICATION_URL STREAM VIDEO_RATIO FPS KBPS\n", argv[0]);
        return 2;
    }
    const std::string installFolder = argv[1];
    const unsigned long window = std::strtoul(argv[2], nullptr, 0);
    const std::string application = argv[3];
    const std::string stream = argv[4];
    const int videoRatio = std::atoi(argv[5]);
    const int fps = std::atoi(argv[6]);
    const int kbps = std::atoi(argv[7]);

    QApplication qt(argc, argv);
    std::string failure;
    const CreateCastkitFunc create = DesktopLiveRig::loadFacade(installFolder, failure);
    KxVelvane::ICastkit* castkit = create ? create() : nullptr;
    if (!castkit) {
        std::fprintf(stderr, "error: no facade: %s\n", failure.c_str());
        return 1;
    }
    DesktopLiveRig::configure(*castkit, videoRatio, fps, kbps);
    if (!DesktopLiveRig::startDesktopCapture(*castkit, fps, installFolder, window)) {
        std::fprintf(stderr, "error: the desktop capture did not start\n");
        castkit->release();
        return 1;
    }
    castkit->requestStartLiveResp(0, "", application, stream);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char text[64];
        const ssize_t got = ::read(STDIN_FILENO, text, sizeof text);
        if (got > 0 && std::string(text, size_t(got)).find("stop") == std::string::npos)
            return;
        input.setEnabled(false);
        castkit->stopLive();
        const KxVelvane::FrameDrops drops = castkit->frameDrops();
        std::printf("drops capture=%llu canvas=%llu encoder=%llu link=%llu\n",
                    static_cast<unsigned long long>(drops.capture), static_cast<unsigned long long>(drops.canvas),
                    static_cast<unsigned long long>(drops.encoder), static_cast<unsigned long long>(drops.link));
        std::fflush(stdout);
        castkit->release();
        QCoreApplication::quit();
    });
    return qt.exec();
}
