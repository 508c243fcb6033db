#include "benchrun.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdlib>

namespace hostshellbench {

RunHome::RunHome()
{
    setenv("XDG_DATA_HOME", m_dir.path().c_str(), 1);
    setenv("HOME", m_dir.path().c_str(), 1);
    setenv("VELVANE_TEST_SOURCE_DIR", VELVANE_SOURCE_DIR, 0);
}

bool spinUntil(const std::function<bool()>& done, qint64 limitMs)
{
    if (done())
        return true;
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done() || clock.elapsed() >= limitMs)
            loop.quit();
    });
    poll.start();
    loop.exec();
    return done();
}

} // namespace hostshellbench
