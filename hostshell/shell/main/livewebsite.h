#pragma once
// The platform's web site as the main window links to it, and the support
// contact it names to anchors without a room: settings of the install
// folder's config.ini, section [Web]:
//
//   live_site        the site's address ("https://host[:port]"); only http
//                    and https are taken, anything else keeps the default
//   support_contact  the group number shown to accounts that may not go live

#include <QString>
#include <QUrl>

namespace livewebsite {

// The site's page at `path` ("/user.info", "/anchor.apply").
QUrl page(const QString& path);
QString supportContact();

} // namespace livewebsite
