#pragma once
// What the fake platform recorded of one API action.

#include "fakeplatform.h"
#include "qtwait.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace hostshelltest {

// The platform's records of one action ("Controller/action"), oldest first.
inline QJsonArray requestsOf(testsupport::FakePlatform& fake, const QString& action)
{
    QJsonArray matching;
    for (const QJsonValue& record : fake.requests()) {
        if (record.toObject().value("path").toString() == action)
            matching.append(record);
    }
    return matching;
}

// Runs the event loop until the platform has recorded `count` of them.
inline bool waitForRequests(testsupport::FakePlatform& fake, const QString& action, int count, int timeoutMs)
{
    return testsupport::waitFor([&] { return requestsOf(fake, action).size() >= count; }, timeoutMs);
}

} // namespace hostshelltest
