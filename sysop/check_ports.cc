/*
 * Shows which device or inherited line a run would open for each of the four ports, and what would
 * keep the drop file's call from reaching its caller. explainPorts has viewPort gather the facts
 * of a port into a PortView, whose text becomes the report's line. The checks that add port
 * problems then work from that view without asking the disk again, and run only for the port this
 * call selects, and only when the run would open it. Caller and Values may each be null; the ports
 * and the charset are still explained then.
 */
#include "sysop/check_ports.h"

#include <cstdint>
#include <string>

#include "sysop/check_limits.h"
#include "settings/settings.h"
#include "callers/door32_file.h"
#include "callers/drop_file.h"
#include "errors/door_error.h"
#include "link/device_string.h"
#include "link/port_setup.h"
#include "inputs/caller_charset.h"
#include "inputs/com_variable.h"
#include "platform/file_system.h"
#include "platform/set_up_probe.h"
#include "text/numeric_value.h"
#include "text/visible_text.h"

namespace mirvando {
namespace {

// The most a speed in a device string can be.
constexpr float kLargestSpeed = 65535.0f;

const char* const kCallerSeesNothing =
    "the port cannot be opened: each call that is to see the list logs an error in "
    "section 700 \"(Could not open Modem)\" in Mirvando.Err, and the caller sees nothing";

// The port as the sysop names it, COM1 to COM4 alike (the port's own name
// stays as the run builds its device string and definition file with it).
std::string portLabel(const PortWordEntry& port) { return "COM" + std::to_string(port.Number); }

std::string setTheVariable(int port) {
  return "set MIRVANDO_COM" + std::to_string(port) +
         " in the door's wrapper script to the caller's line: stdio when the BBS runs the door "
         "on the caller's terminal, telnet:N for the telnet socket it hands over as descriptor "
         "N (fd:N for a raw one, such as rlogin or ssh), or the modem's device; then run the "
         "check with the same environment";
}

// Either Read is true and both addresses hold, or Problem says why not. A file that was never read
// leaves both addresses at 0, and viewPort passes that 0 on.
struct Definition {
  bool Read = false;
  std::uint16_t Control = 0;
  std::uint16_t Status = 0;
  std::string Problem;
};

Definition readDefinition(const CheckSystem& system, const PortWordEntry& port) {
  Definition definition;
  const std::string name = portDefinitionFileName(port.Name);
  const PathState state = system.probe.pathState(name);
  if (state.Kind == PathKind::Missing) {
    definition.Problem = name + " is missing";
  } else if (state.Kind != PathKind::File || !state.Readable) {
    // Only a readable regular file gets as far as readFile; a folder or a device of that name is
    // described instead of opened.
    definition.Problem = name + " is " + describePath(state);
  } else {
    // An error in the file's text becomes the Problem here and goes no further, so that the other
    // ports are still reported.
    try {
      readPortDefinitionText(system.files.readFile(name), name, definition.Control,
                             definition.Status);
      definition.Read = true;
    } catch (const DoorError& error) {
      definition.Problem =
          error.detail().empty() ? std::string(errorText(error.number())) : error.detail();
    }
  }
  return definition;
}

// One port as a run would open it.
struct PortView {
  const PortWordEntry& Port;
  PortLine Com;
  Definition Def;         // ports 3 and 4
  std::string Device;     // the device path opened, empty for stdio and fd:N
  PathState DeviceState;
  std::string Text;       // the report's line
};

// What an inherited line is, after its name: "stdio: the door's standard
// input and output", "telnet:5: descriptor 5, the telnet protocol on it, ...".
std::string inheritedLineText(const PortLine& com) {
  if (com.Kind == LineKind::Stdio) {
    return com.Value + ": the door's standard input and output";
  }
  // A negative Fd marks a value without a usable number; checkSelectedPort tests the same and
  // makes it a problem for this call's port.
  if (com.Fd < 0) {
    return com.Value + ": not a descriptor number";
  }
  return com.Value + ": descriptor " + std::to_string(com.Fd) +
         (com.Telnet ? ", the telnet protocol on it" : "") + ", handed over by the BBS";
}

// `handed_over_line`: the caller's line the drop file names for this port.
PortView viewPort(const CheckSystem& system, int number, const PortLine& handed_over_line) {
  PortView view{portEntry(number), comLineFor(system.environment, number, handed_over_line),
                {}, {}, {}, {}};
  std::uint16_t control = view.Port.ControlAddress;
  // Ports 3 and 4 take their control address from the definition file, not from the entry, so the
  // file has to be read before the default device is looked up with that address. Ports 1 and 2
  // keep the entry's address.
  if (number >= 3) {
    view.Def = readDefinition(system, view.Port);
    control = view.Def.Control;
  }
  std::string text = "  " + portLabel(view.Port) + "  ";
  const bool from_drop_file = view.Com.Source == LineSource::DropFile;
  // Only the Device and Unset kinds fill view.Device. For an inherited line it stays empty, and
  // that is what keeps the path lookup below and checkDevice away from it.
  switch (view.Com.Kind) {
    case LineKind::Stdio:
    case LineKind::Descriptor:
      // A line from the variable is shown under Com.Name; one from the drop file needs the longer
      // text, which says that the variable is not set.
      if (!from_drop_file) {
        text += view.Com.Name + "=" + inheritedLineText(view.Com);
        break;
      }
      // The board hands the line over with each call: that the check's own
      // process has no such descriptor says nothing.
      text += "MIRVANDO_COM" + std::to_string(number) + " not set, so " + kDropFileLineName +
              " " + inheritedLineText(view.Com) +
              (view.Com.Kind == LineKind::Descriptor && view.Com.Fd >= 0
                   ? " with each call (this check's own process need not have it open)"
                   : "");
      break;
    case LineKind::Device:
      view.Device = view.Com.Path;
      text += view.Com.Name + "=" + view.Com.Value;
      break;
    case LineKind::Unset:
      view.Device = system.probe.defaultModemDevice(number, control);
      text += view.Com.Name + " not set: " + view.Device;
      break;
  }
  if (!view.Device.empty()) {
    view.DeviceState = system.probe.pathState(view.Device);
    text += ", " + describePath(view.DeviceState);
  }
  // Shown whatever the line is, since a run reads the file even when the variable is set. The base
  // is the control address less 4: 1004 gives 1000, which is 0x3E8.
  if (number >= 3) {
    text += view.Def.Read ? "; " + portDefinitionFileName(view.Port.Name) + " gives " +
                                std::to_string(view.Def.Control) + " and " +
                                std::to_string(view.Def.Status) + " (UART at " +
                                "0x" + hexText(view.Def.Control - 4u) + ")"
                          : "; " + view.Def.Problem;
  }
  view.Text = text;
  return view;
}

// The tests stop at the first that holds, so a device makes one problem at most. One that exists,
// is neither a folder nor Other nor a regular file, and can be read and written passes without a
// word.
void checkDevice(ReportWriter& report, const PortView& view, const Environment& environment) {
  const PathState& state = view.DeviceState;
  const std::string device = quoted(view.Device);
  if (state.Kind == PathKind::Missing) {
    report.failsRun("the device " + device + " of " + portLabel(view.Port) + " does not exist",
                    kCallerSeesNothing, setTheVariable(view.Port.Number));
  } else if (state.Kind == PathKind::Folder || state.Kind == PathKind::Other) {
    report.failsRun("the device " + device + " of " + portLabel(view.Port) + " is " +
                        describePath(state),
                    kCallerSeesNothing, setTheVariable(view.Port.Number));
  } else if (!state.Readable || !state.Writable) {
    // Here the path is right and only the access is wrong, so the fix is about the user's rights
    // and not about the variable.
    report.failsRun("the device " + device + " of " + portLabel(view.Port) + " " +
                        pathAccessText(state),
                    kCallerSeesNothing,
                    "let the user the BBS runs the door as read and write " + device +
                        " (often: add it to the group dialout)");
  } else if (state.Kind == PathKind::File) {
    // Reached only for a file that can be read and written: it opens like a device, so the run
    // goes on and this is a surprise, not a failure.
    report.surprise("the device " + device + " of " + portLabel(view.Port) + " is a regular file",
                    "the list is written into that file, and the door waits for keys that "
                    "never come, " + keyWaitText(environment),
                    setTheVariable(view.Port.Number));
  }
}

// The tests do not exclude one another: a port 3 with the variable unset, no definition file and
// no device gets three problems.
void checkSelectedPort(ReportWriter& report, const PortView& view,
                       const Environment& environment) {
  // Read stays false for ports 1 and 2 as well, so the number has to be tested with it.
  if (view.Port.Number >= 3 && !view.Def.Read) {
    report.failsRun(view.Def.Problem,
                    "each call on " + portLabel(view.Port) +
                        " shows the port-definition message and ends without the list",
                    "put " + portDefinitionFileName(view.Port.Name) +
                        " in the door's folder with the UART's modem control and status "
                        "register addresses, base + 4 and base + 6 (1004 and 1006 for a UART "
                        "at 0x3E8); it is read even when MIRVANDO_COM" +
                        std::to_string(view.Port.Number) + " is set");
  }
  if (view.Com.Kind == LineKind::Descriptor && view.Com.Fd < 0) {
    // The cure depends on where the value came from: the BBS writes the drop file, while the
    // variable is set in the door's own environment.
    if (view.Com.Source == LineSource::DropFile) {
      report.failsRun(std::string(kDropFileLineName) + " " + quoted(view.Com.Value) +
                          " (DOOR32.SYS lines 1 and 2) names no descriptor",
                      "the port cannot be opened (error 64), and the caller sees nothing",
                      "have the BBS write the descriptor it hands over in DOOR32.SYS line 2, "
                      "or " + setTheVariable(view.Port.Number));
    } else {
      report.failsRun(view.Com.Name + "=" + view.Com.Value + " names no descriptor",
                      "the port cannot be opened (error 64)",
                      std::string("write it as ") + (view.Com.Telnet ? "telnet:" : "fd:") +
                          " and the number");
    }
  }
  if (!view.Device.empty()) {
    checkDevice(report, view, environment);
  }
  // Reported even when the default device opens without trouble, because that does not show that
  // the caller is on it.
  if (view.Com.Kind == LineKind::Unset) {
    report.surprise(view.Com.Name + " is not set, so " + portLabel(view.Port) + " is " +
                        view.Device,
                    "when the caller is not on that serial port (a telnet or ssh BBS, or a "
                    "machine whose " + view.Device + " is a console), the list goes out "
                    "there and the door waits for a key at each MORE prompt and at the end of the list " +
                        keyWaitText(environment),
                    setTheVariable(view.Port.Number));
  }
}

void checkDeviceString(ReportWriter& report, const PortView& view, const Settings& settings,
                       const CallerFile& file) {
  const DropFile& caller = file.Drop;
  LinkRequest request;
  request.Speed = caller.line(drop_line::kSpeedLine);
  request.LockedSpeed = caller.line(drop_line::kLockedSpeedLine);
  request.DataFormat = caller.line(drop_line::kDataFormatLine);
  // As the run: a DOOR32.SYS opens the port at its locked speed always.
  request.UseLockedSpeed = settings.UseLockedSpeed || file.PortAtLockedSpeed;
  // The speed is still text here and goes into the string as it stands; parseDeviceString is the
  // one to judge it.
  const std::string speed = portSpeedFor(request);
  const std::string device_string =
      std::string(view.Port.Name) + ":" + speed + lineSettingsFor(request.DataFormat, "");
  try {
    const PortSettings port = parseDeviceString(device_string);
    report.line("  device string " + quoted(device_string) + ": " + std::to_string(port.Speed) +
                " bps, parity " + std::string(1, port.Parity) + ", " +
                std::to_string(port.DataBits) + " data bits, " + std::to_string(port.StopBits) +
                " stop bit" + (port.StopBits == 1 ? "" : "s"));
  } catch (const DoorError&) {
    float value = 0.0f;
    try {
      value = numericValue(speed);
    } catch (const DoorError&) {
      // A speed numericValue cannot turn into a number is counted as too high: 65535 + 1 is 65536,
      // which a float holds exactly, so the comparison with the largest speed comes out true.
      value = kLargestSpeed + 1.0f;
    }
    using namespace drop_line;
    // The flag of the request decides, not the setting alone, so that the line named is the one
    // the run is told to take the speed from.
    const std::string line =
        dropLineName(file.Kind, request.UseLockedSpeed ? kLockedSpeedLine : kSpeedLine);
    std::string fix;
    if (sourceLineFor(file.Kind, kSpeedLine) == sourceLineFor(file.Kind, kLockedSpeedLine)) {
      // One rate gives both speeds, and a rate the port cannot take is
      // already left out: only its form can be at fault.
      fix = "have the BBS write the baud rate in " + line +
            " as plain digits (a rate above 65535 is taken too: the line keeps the speed it has)";
    } else if (value > kLargestSpeed) {
      // A speed such as 115200, from a drop file with two speed lines, ends here: its size is at
      // fault and not its form.
      fix = "the speed " + speed + " in " + line +
            " is above 65535, the most the port takes: have the BBS write a lower speed there "
            "(on a telnet or ssh line any speed does, such as 38400), or set line 14 to Y and "
            "have the BBS write a locked speed up to 65535 in " +
            dropLineName(file.Kind, kLockedSpeedLine);
    } else {
      fix = line + " must hold the speed as plain digits";
    }
    report.line("  device string " + quoted(device_string) + ": cannot be used");
    report.failsRun("the device string " + quoted(device_string) + " cannot be used (error 64)",
                    kCallerSeesNothing, fix);
  }
}

// The charset the caller gets, read as a run reads it; a value it cannot
// read is named with what the run takes instead.
void explainCallerCharset(ReportWriter& report, const Environment& environment) {
  // Charset is usable even when Valid is false, as it then holds what the run takes instead, so
  // the report's line tells what the caller gets in either case.
  const CallerCharsetSetting setting = readCallerCharset(environment);
  const std::string name = callerCharsetName(setting.Charset);
  const std::string set = setting.Value.empty()
                              ? std::string(kCallerCharsetVariable) + " not set"
                              : std::string(kCallerCharsetVariable) + "=" + quoted(setting.Value);
  std::string meaning;
  switch (setting.Charset) {
    case CallerCharset::CodePage437:
      meaning = "the bytes of the list files as they are";
      break;
    case CallerCharset::Utf8:
      meaning = "each byte above 127 as its UTF-8 form";
      break;
    case CallerCharset::UsAscii:
      meaning = "no byte above 127: frame and line characters as +, -, = and |, others as ?";
      break;
  }
  report.line("  caller's charset " + name + ": " + meaning + "; " + set);
  if (!setting.Valid) {
    report.surprise(std::string(kCallerCharsetVariable) + " is " + quoted(setting.Value) +
                        ", none of cp437, utf-8 and us-ascii, so a run takes " + name,
                    "a run takes code page 437 for a charset it does not know (and notes it in "
                    "the system log): a caller whose terminal reads UTF-8 sees broken "
                    "characters in place of the list's frame",
                    "write cp437, utf-8 (or utf8) or us-ascii (or ascii), in any case; a board "
                    "that passes the caller's charset gives one of these (Synchronet's %>)");
  }
}

}  // namespace

void explainPorts(ReportWriter& report, const PortCheck& check) {
  report.heading(
      "Modem ports, with MIRVANDO_COM1..4 and MIRVANDO_CALLER_CHARSET as set for this check:");
  const DropFile* caller = check.Caller != nullptr ? &check.Caller->Drop : nullptr;
  const std::string port_word =
      caller != nullptr ? caller->line(drop_line::kPortWordLine) : std::string();
  // Null without a drop file, and for a port word that matches no entry; then no port is marked
  // below.
  const PortWordEntry* selected = caller != nullptr ? findPortWord(port_word) : nullptr;
  // All four must hold before a port can fail this call: with no list to show, or a local caller,
  // a missing device does no harm.
  const bool link_opens = check.Values != nullptr && check.Values->ShowToCaller &&
                          caller != nullptr && port_word != kLocalPortWord;
  // Each port gets its line, whichever the call uses; only this call's port can add problems.
  for (int number = 1; number <= 4; ++number) {
    const bool this_call = selected != nullptr && selected->Number == number;
    // The run hands the drop file's line to this call's port alone.
    PortView view = viewPort(check.System, number,
                             this_call ? check.Caller->HandedOverLine : PortLine{});
    report.line(view.Text + (this_call ? "  <- this call's port" : ""));
    // link_opens includes the null tests of Values and Caller, so both can be dereferenced here.
    if (this_call && link_opens) {
      checkSelectedPort(report, view, check.System.environment);
      checkDeviceString(report, view, *check.Values, *check.Caller);
    }
  }
  // Placed before the return below, so the charset is explained without a drop file or settings
  // too.
  explainCallerCharset(report, check.System.environment);
  if (caller == nullptr || check.Values == nullptr) {
    return;
  }
  // A local call and a hidden list are settled first, since neither opens a port; a bad port word
  // counts only for a call that would have used it.
  if (port_word == kLocalPortWord) {
    report.line("  this call is local (COM0:): no port is opened");
  } else if (!check.Values->ShowToCaller) {
    report.line("  line 13 shows no list, so no port is opened");
  } else if (selected == nullptr &&
             !(check.Caller->Kind == DropFileKind::DoorSys && looksLikeDoor32(*caller))) {
    // (A DOOR32.SYS under another name is named with the drop file.)
    const std::string port_line = dropLineName(check.Caller->Kind, drop_line::kPortWordLine);
    report.line("  " + port_line + " " + quoted(port_word) + " names no port");
    report.failsRun(port_line + ", " + quoted(port_word) + ", names no port",
                    "each call that is to see the list logs error 5 in section 600 in "
                    "Mirvando.Err, and the caller sees nothing",
                    "have the BBS write COM0: for a local call or COM1: to COM4: (capitals, "
                    "with the colon) in DOOR.SYS line 1");
  }
}

}  // namespace mirvando
