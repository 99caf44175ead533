/*
 * Formats the entry for an error and hands it to the file system to append.
 */
#include "app/error_log_file.h"

#include "errors/error_log.h"
#include "platform/file_system.h"

namespace mirvando {

void appendErrorLog(FileSystem& files, ErrorNumber number, int section_number) {
  files.appendFile(kErrorLogFileName, errorLogEntry(number, section_number));
}

}  // namespace mirvando
