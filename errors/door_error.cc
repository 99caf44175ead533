/*
 * Gives the door's error numbers their wording and translates the system's errno values into those
 * numbers. The texts form a chain: detailOrReasonText falls back to reasonText, which falls back
 * to the fixed wording of errorText, so an error with neither detail nor reason still has
 * something to show.
 */
#include "errors/door_error.h"

#include <cerrno>

namespace mirvando {

std::string_view errorText(ErrorNumber number) {
  // There is no default here, so a compiler that checks switches over enums can point out a number
  // added without its text; a value matching no case drops to the last return.
  switch (number) {
    case ErrorNumber::OutOfData: return "Out of DATA";
    case ErrorNumber::IllegalFunctionCall: return "Illegal function call";
    case ErrorNumber::Overflow: return "Overflow";
    case ErrorNumber::OutOfMemory: return "Out of memory";
    case ErrorNumber::SubscriptOutOfRange: return "Subscript out of range";
    case ErrorNumber::OutOfStringSpace: return "Out of string space";
    case ErrorNumber::DeviceTimeout: return "Device timeout";
    case ErrorNumber::DeviceFault: return "Device fault";
    case ErrorNumber::BadFileNameOrNumber: return "Bad file name or number";
    case ErrorNumber::FileNotFound: return "File not found";
    case ErrorNumber::BadFileMode: return "Bad file mode";
    case ErrorNumber::FileAlreadyOpen: return "File already open";
    case ErrorNumber::DeviceIoError: return "Device I/O error";
    case ErrorNumber::DiskFull: return "Disk full";
    case ErrorNumber::InputPastEndOfFile: return "Input past end of file";
    case ErrorNumber::BadFileName: return "Bad file name";
    case ErrorNumber::TooManyFiles: return "Too many files";
    case ErrorNumber::DeviceUnavailable: return "Device unavailable";
    case ErrorNumber::CommunicationBufferOverflow: return "Communication-buffer overflow";
    case ErrorNumber::PermissionDenied: return "Permission denied";
    case ErrorNumber::DiskNotReady: return "Disk not ready";
    case ErrorNumber::DiskMediaError: return "Disk-media error";
    case ErrorNumber::PathFileAccessError: return "Path/File access error";
    case ErrorNumber::PathNotFound: return "Path not found";
  }
  return "Unprintable error";
}

std::string reasonText(const DoorError& error) {
  return error.reason().empty() ? std::string(errorText(error.number())) : error.reason();
}

std::string detailOrReasonText(const DoorError& error) {
  return error.detail().empty() ? reasonText(error) : error.detail();
}

// The value is a parameter, so a caller should save errno before testing for the parent folder, as
// that test may overwrite it. The flag matters for ENOENT alone.
ErrorNumber errorNumberForErrno(int errno_value, bool parent_folder_exists) {
  switch (errno_value) {
    case ENOENT:
      // ENOENT is the same for a missing file and a missing folder on the way to it; only the flag
      // separates the two.
      return parent_folder_exists ? ErrorNumber::FileNotFound : ErrorNumber::PathNotFound;
    case ENOTDIR: return ErrorNumber::PathNotFound;
    // EACCES goes here and not to PermissionDenied, which is kept for something busy or held at
    // the moment.
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return ErrorNumber::PathFileAccessError;
    // On Linux EWOULDBLOCK equals EAGAIN, so a case of its own would not compile.
    case EAGAIN:
    case EBUSY: return ErrorNumber::PermissionDenied;
    case ENOSPC:
    // A used-up quota or a file over the size limit also reads as "Disk full", even when the disk
    // has room.
    case EDQUOT:
    case EFBIG: return ErrorNumber::DiskFull;
    case EMFILE:
    case ENFILE: return ErrorNumber::TooManyFiles;
    case ENOMEM: return ErrorNumber::OutOfMemory;
    case ENAMETOOLONG:
    case EINVAL: return ErrorNumber::BadFileName;
    case ENXIO:
    case ENODEV: return ErrorNumber::DeviceUnavailable;
    case ETIMEDOUT: return ErrorNumber::DeviceTimeout;
    default: return ErrorNumber::DeviceIoError;
  }
}

}  // namespace mirvando
