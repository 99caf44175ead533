#ifndef MIRVANDO_ERRORS_DOOR_ERROR_H_
#define MIRVANDO_ERRORS_DOOR_ERROR_H_

#include <exception>
#include <string>
#include <string_view>

namespace mirvando {

/// The numbered failures an operation can raise. The numbers are what the
/// error log and the untrapped-error message show, so they never change.
enum class ErrorNumber : int {
  OutOfData = 4,
  IllegalFunctionCall = 5,
  Overflow = 6,
  OutOfMemory = 7,
  SubscriptOutOfRange = 9,
  OutOfStringSpace = 14,
  DeviceTimeout = 24,
  DeviceFault = 25,
  BadFileNameOrNumber = 52,
  FileNotFound = 53,
  BadFileMode = 54,
  FileAlreadyOpen = 55,
  DeviceIoError = 57,
  DiskFull = 61,
  InputPastEndOfFile = 62,
  BadFileName = 64,
  TooManyFiles = 67,
  DeviceUnavailable = 68,
  CommunicationBufferOverflow = 69,
  PermissionDenied = 70,
  DiskNotReady = 71,
  DiskMediaError = 72,
  PathFileAccessError = 75,
  PathNotFound = 76,
};

/// The text shown for an error that ends the run untrapped ("File not found").
std::string_view errorText(ErrorNumber number);

/// Maps a system errno value onto the error the door raises for it
/// (ENOENT -> 53, EACCES -> 75, ENOSPC -> 61, ...). `path_exists_parent`
/// tells ENOENT apart: a missing file in an existing folder is 53, a missing
/// folder is 76.
ErrorNumber errorNumberForErrno(int errno_value, bool parent_folder_exists = true);

/// The one exception every failing operation raises. It carries only the
/// number; the error trap adds the section in which the operation ran.
/// `detail` says what the platform reported, for the system log; it is never
/// shown to the caller. `reason` is the part of it in the system's own words
/// ("No such file or directory"), when the failure came from the system.
class DoorError : public std::exception {
 public:
  explicit DoorError(ErrorNumber number, std::string detail = {}, std::string reason = {})
      : number_(number), detail_(std::move(detail)), reason_(std::move(reason)) {}

  ErrorNumber number() const { return number_; }
  const std::string& detail() const { return detail_; }
  const std::string& reason() const { return reason_; }
  const char* what() const noexcept override { return errorText(number_).data(); }

 private:
  ErrorNumber number_;
  std::string detail_;
  std::string reason_;
};

/// What the sysop's commands print for a failure: the system's own words
/// when it gave any, else the error's text ("Path not found").
std::string reasonText(const DoorError& error);

/// What they print for a fault found in what a file holds: the detail the
/// reading gave ("list row without its frame byte"), else reasonText.
std::string detailOrReasonText(const DoorError& error);

}  // namespace mirvando

#endif  // MIRVANDO_ERRORS_DOOR_ERROR_H_
