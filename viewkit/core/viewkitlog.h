#pragma once
// Viewkit has no log writer of its own: its diagnostics go through Qt's message
// handler under this category, and the application decides where they end up.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcViewkit)
