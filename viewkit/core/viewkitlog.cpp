/*
 * Defines the logging category that viewkit's diagnostics are filed under.
 */
#include "viewkitlog.h"

Q_LOGGING_CATEGORY(lcViewkit, "velvane.viewkit")
