#pragma once
// Screenshots of a real display for a person to look at: saved as PNG in
// the test's output folder (VIEWKIT_SCREENSHOT_DIR, else the temporary folder).

#include <QRect>
#include <QString>

class QWidget;

namespace viewkittest {

// The path a screenshot of that name goes to; the folder is made.
QString screenshotPath(const QString& name);
// Grabs the area of the screen (global coordinates); false when it cannot be saved.
bool saveScreenshot(const QRect& area, const QString& name);
// The window with a margin of the screen around it.
QRect aroundWindow(const QWidget* window, int margin = 8);

} // namespace viewkittest
