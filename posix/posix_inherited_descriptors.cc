/*
 * Records which descriptors are open at the moment of the call, with what each one is and how it
 * was opened, and later answers from that record whether one can serve as a line. noteOpenNow()
 * has to run before the program opens files of its own, or those would count as inherited.
 * refusal() looks only at the record, not at the descriptor's present state.
 */
#include "posix/posix_inherited_descriptors.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string_view>

#include "posix/posix_file_kind.h"
#include "text/digits.h"

namespace mirvando {
namespace {

// Where /proc cannot be read, the numbers looked at one by one stop here.
constexpr rlim_t kMostNumbersProbed = 65536;

// How a descriptor with these status flags was opened, unless for reading
// and writing.
std::string accessText(int flags) {
  // Must come first: the access bits of an O_PATH descriptor read as O_RDONLY, though it cannot be
  // read from.
  if ((flags & O_PATH) != 0) {
    return "opened only as a path";
  }
  // O_RDONLY is zero and cannot be tested as a bit, so the masked value is compared whole. Empty
  // text for O_RDWR means there is nothing to object to.
  switch (flags & O_ACCMODE) {
    case O_RDONLY:
      return "open for reading only";
    case O_WRONLY:
      return "open for writing only";
    default:
      return {};
  }
}

// What descriptor `fd` is, or nothing when it is not open.
std::optional<InheritedDescriptor> describe(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  struct stat info {};
  if (flags < 0 || ::fstat(fd, &info) != 0) {
    return std::nullopt;
  }
  InheritedDescriptor found;
  if (S_ISSOCK(info.st_mode)) {
    found.Kind = DescriptorKind::Socket;
    found.What = "a socket";
  } else if (S_ISCHR(info.st_mode) && (flags & O_PATH) == 0 && ::isatty(fd)) {
    // A character device alone is not enough: /dev/null is one too, but isatty() is false for it,
    // and it is named by its file kind below.
    found.Kind = DescriptorKind::Terminal;
    found.What = "a terminal";
  } else {
    found.What = fileKindName(info.st_mode);
  }
  found.Access = accessText(flags);
  return found;
}

void noteIfOpen(InheritedDescriptors& descriptors, int fd) {
  if (std::optional<InheritedDescriptor> found = describe(fd)) {
    descriptors.add(fd, std::move(*found));
  }
}

// Reads /proc/self/fd; false when it cannot be read.
bool noteFromProc(InheritedDescriptors& descriptors) {
  DIR* folder = ::opendir("/proc/self/fd");
  if (folder == nullptr) {
    return false;
  }
  // The listing contains the descriptor that opendir() itself opened, which closedir() closes
  // again; it must not be recorded.
  const int own = ::dirfd(folder);
  while (const dirent* entry = ::readdir(folder)) {
    const std::optional<int> fd = smallDigitsNumber(entry->d_name);
    if (fd && *fd != own) {
      noteIfOpen(descriptors, *fd);
    }
  }
  ::closedir(folder);
  return true;
}

}  // namespace

InheritedDescriptors InheritedDescriptors::noteOpenNow() {
  InheritedDescriptors descriptors;
  if (!noteFromProc(descriptors)) {
    rlimit limit{};
    // With a soft limit of 1024 the numbers 0 to 1023 are tried; an unlimited one is cut to 65536,
    // so that the loop stays short.
    const rlim_t numbers =
        ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? std::min(limit.rlim_cur, kMostNumbersProbed)
                                                : kMostNumbersProbed;
    for (rlim_t fd = 0; fd < numbers; ++fd) {
      noteIfOpen(descriptors, static_cast<int>(fd));
    }
  }
  return descriptors;
}

// Returns the reason why `fd` cannot serve `need`, or empty text when it can.
std::string InheritedDescriptors::refusal(int fd, LineNeed need) const {
  const std::string name = "descriptor " + std::to_string(fd);
  const auto found = found_.find(fd);
  if (found == found_.end()) {
    return name + " was not open when the door started";
  }
  const InheritedDescriptor& descriptor = found->second;
  switch (need) {
    // Being open is enough here, so the access is not looked at.
    case LineNeed::Open:
      return {};
    case LineNeed::Socket:
      if (descriptor.Kind != DescriptorKind::Socket) {
        return name + " is " + descriptor.What + ", not the socket a telnet line needs";
      }
      break;
    case LineNeed::SocketOrTerminal:
      if (descriptor.Kind == DescriptorKind::Other) {
        return name + " is " + descriptor.What + ", not a socket or a terminal";
      }
      break;
  }
  // Reached once the kind fits: a line needs both directions, so a terminal on descriptor 0 opened
  // for reading only is refused here.
  if (!descriptor.Access.empty()) {
    return name + " is " + descriptor.What + " " + descriptor.Access +
           ", not for reading and writing";
  }
  return {};
}

}  // namespace mirvando
