/*
 * Defines the application log category; by default only warnings and above are emitted.
 */
#include "app/Logging.h"

Q_LOGGING_CATEGORY(lcApp, "varpen.app", QtWarningMsg)
