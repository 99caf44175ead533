#ifndef MIRVANDO_EXPORT_MOMENT_TEXT_H_
#define MIRVANDO_EXPORT_MOMENT_TEXT_H_

// When the list was updated, as the exports show it.

#include <string>

#include "platform/file_system.h"

namespace mirvando {

/// ISO 8601 with the offset from UTC: "2026-12-24T21:05:00+01:00".
std::string isoMomentText(const LocalMoment& moment);

/// For people: "2026-12-24 21:05 (UTC+01:00)".
std::string readableMomentText(const LocalMoment& moment);

}  // namespace mirvando

#endif  // MIRVANDO_EXPORT_MOMENT_TEXT_H_
