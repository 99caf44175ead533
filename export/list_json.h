#ifndef MIRVANDO_EXPORT_LIST_JSON_H_
#define MIRVANDO_EXPORT_LIST_JSON_H_

#include <string>
#include <string_view>

#include "export/list_snapshot.h"

namespace mirvando {

/// The list as a JSON document (UTF-8, ending with a line end):
///
///     {
///       "bbs": "Cave of Elk",            the BBS name of the title
///       "count": 3,                      the number of the title
///       "updated": "2026-12-24T21:05:00+01:00",
///                                        when the list file was written (null: unknown)
///       "columns": ["Baud", "Node"],     the labels of column A and column B
///       "rows": [                        newest first
///         {"name": ..., "from": ..., "date": ..., "time": ...,
///          "columnA": ..., "columnB": ..., "intensity": 1, "colour": 35},
///         ...
///       ]
///     }
///
/// "intensity" (0 or 1) and "colour" (31 to 37, the SGR foreground number)
/// are the row's colour on the screen. Every text is translated from code
/// page 437; the fields and labels lose the blanks that pad them to their
/// width on the screen ("Jan. 5", "9:05a", "38.4", "1"), and the BBS name its
/// trailing blanks (its leading ones are never padding). "updated" is ISO
/// 8601 local time with its offset from UTC. Without a list the document has
/// the same shape: "bbs" "", "count" 0, two empty labels, no rows.
std::string renderListJson(const ListSnapshot& snapshot);

/// The network's list (callers/network_list.h) as a JSON document of the
/// same shape, its rows with the network's fields:
///
///     {
///       "list": "network",
///       "count": 2,
///       "updated": "2026-12-24T21:05:00+01:00",
///       "rows": [
///         {"name": "Osiron", "bbs": "The X-Bit BBS", "from": "Buena Park, CA",
///          "date": "Sept.30", "time": "7:04a", "intensity": 1, "colour": 35},
///         ...
///       ]
///     }
std::string renderNetworkListJson(const ListSnapshot& snapshot);

/// `utf8` as a JSON string literal, quotes included. Quote, backslash, every
/// control character and DEL are escaped, and so are "<", ">" and "&" (as
/// \u003c, \u003e, \u0026), so that the document can also be pasted into a
/// web page's script unchanged.
std::string jsonString(std::string_view utf8);

}  // namespace mirvando

#endif  // MIRVANDO_EXPORT_LIST_JSON_H_
