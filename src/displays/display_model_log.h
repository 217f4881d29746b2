// Where the display model's parts log: under their front's name, so that the log reads as one service's.
#pragma once

#include "logging/logging_service.h"

namespace quorvale {

// The display list, identity, frame normalisation, arrangement capture and
// pairing log under the name of the front they stand behind, so that a line
// reads the same whichever part wrote it.
inline constexpr const char* kDisplayModelLogSource = "WindowLayoutManager";

// The category of the lines that say where workspaces' windows and displays go.
inline const LoggingService::LogCategory& displayModelWorkspacesCategory() {
    static const LoggingService::LogCategory category("workspaces");
    return category;
}

}  // namespace quorvale
