#ifndef MIRVANDO_APP_ERROR_LOG_FILE_H_
#define MIRVANDO_APP_ERROR_LOG_FILE_H_

#include "errors/door_error.h"

namespace mirvando {

class FileSystem;

/// Appends the entry for an error to the error log in one write, so that the
/// entries of two nodes never interleave.
void appendErrorLog(FileSystem& files, ErrorNumber number, int section_number);

}  // namespace mirvando

#endif  // MIRVANDO_APP_ERROR_LOG_FILE_H_
