#include "sysop/check_ports.h"

#include <cstdint>
#include <string>

#include "sysop/check_limits.h"
#include "settings/settings.h"
#include "callers/drop_file.h"
#include "errors/door_error.h"
#include "link/device_string.h"
#include "link/port_setup.h"
#include "platform/com_variable.h"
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

std::string setTheVariable(int port) {
  return "set MIRVANDO_COM" + std::to_string(port) +
         " in the door's wrapper script to the caller's line: stdio when the BBS runs the door "
         "on the caller's terminal, fd:N for a socket it hands over, or the modem's device; then "
         "run the check with the same environment";
}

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
  if (state.Type == PathState::Kind::Missing) {
    definition.Problem = name + " is missing";
  } else if (state.Type != PathState::Kind::File || !state.Readable) {
    definition.Problem = name + " is " + describePath(state);
  } else {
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
  ComVariable Com;
  Definition Def;         // ports 3 and 4
  std::string Device;     // the device path opened, empty for stdio and fd:N
  PathState DeviceState;
  std::string Text;       // the report's line
};

PortView viewPort(const CheckSystem& system, int number) {
  PortView view{portEntry(number), readComVariable(system.environment, number), {}, {}, {}, {}};
  std::uint16_t control = view.Port.ControlAddress;
  if (number >= 3) {
    view.Def = readDefinition(system, view.Port);
    control = view.Def.Control;
  }
  std::string text = "  " + std::string(view.Port.Name) + "  ";
  switch (view.Com.LineKind) {
    case ComVariable::Kind::Stdio:
      text += view.Com.Name + "=stdio: the door's standard input and output";
      break;
    case ComVariable::Kind::Descriptor:
      text += view.Com.Name + "=" + view.Com.Value + ": " +
              (view.Com.Fd >= 0 ? "descriptor " + std::to_string(view.Com.Fd) +
                                      ", handed over by the BBS"
                                : std::string("not a descriptor number"));
      break;
    case ComVariable::Kind::Device:
      view.Device = view.Com.Path;
      text += view.Com.Name + "=" + view.Com.Value;
      break;
    case ComVariable::Kind::Unset:
      view.Device = system.probe.defaultModemDevice(number, control);
      text += view.Com.Name + " not set: " + view.Device;
      break;
  }
  if (!view.Device.empty()) {
    view.DeviceState = system.probe.pathState(view.Device);
    text += ", " + describePath(view.DeviceState);
  }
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

void checkDevice(ReportWriter& report, const PortView& view, const Environment& environment) {
  const PathState& state = view.DeviceState;
  const std::string device = quoted(view.Device);
  if (state.Type == PathState::Kind::Missing) {
    report.failsRun("the device " + device + " of " + view.Port.Name + " does not exist",
                    kCallerSeesNothing, setTheVariable(view.Port.Number));
  } else if (state.Type == PathState::Kind::Folder || state.Type == PathState::Kind::Other) {
    report.failsRun("the device " + device + " of " + view.Port.Name + " is " +
                        describePath(state),
                    kCallerSeesNothing, setTheVariable(view.Port.Number));
  } else if (!state.Readable || !state.Writable) {
    report.failsRun("the device " + device + " of " + view.Port.Name + " " +
                        pathAccessText(state),
                    kCallerSeesNothing,
                    "let the user the BBS runs the door as read and write " + device +
                        " (often: add it to the group dialout)");
  } else if (state.Type == PathState::Kind::File) {
    report.surprise("the device " + device + " of " + view.Port.Name + " is a regular file",
                    "the list is written into that file, and the door waits for keys that "
                    "never come, " + keyWaitText(environment),
                    setTheVariable(view.Port.Number));
  }
}

void checkSelectedPort(ReportWriter& report, const PortView& view,
                       const Environment& environment) {
  if (view.Port.Number >= 3 && !view.Def.Read) {
    report.failsRun(view.Def.Problem,
                    "each call on " + std::string(view.Port.Name) +
                        " shows the port-definition message and ends without the list",
                    "put " + portDefinitionFileName(view.Port.Name) +
                        " in the door's folder with the UART's modem control and status "
                        "register addresses, base + 4 and base + 6 (1004 and 1006 for a UART "
                        "at 0x3E8); it is read even when MIRVANDO_COM" +
                        std::to_string(view.Port.Number) + " is set");
  }
  if (view.Com.LineKind == ComVariable::Kind::Descriptor && view.Com.Fd < 0) {
    report.failsRun(view.Com.Name + "=" + view.Com.Value + " names no descriptor",
                    "the port cannot be opened (error 64)", "write it as fd: and the number");
  }
  if (!view.Device.empty()) {
    checkDevice(report, view, environment);
  }
  if (view.Com.LineKind == ComVariable::Kind::Unset) {
    report.surprise(view.Com.Name + " is not set, so " + view.Port.Name + " is " + view.Device,
                    "when the caller is not on that serial port (a telnet or ssh BBS, or a "
                    "machine whose " + view.Device + " is a console), the list goes out "
                    "there and the door waits for a key at each MORE prompt and at the end of the list " +
                        keyWaitText(environment),
                    setTheVariable(view.Port.Number));
  }
}

void checkDeviceString(ReportWriter& report, const PortView& view, const Settings& settings,
                       const DropFile& caller) {
  LinkRequest request;
  request.Speed = caller.line(2);
  request.LockedSpeed = caller.line(5);
  request.DataFormat = caller.line(3);
  request.UseLockedSpeed = settings.UseLockedSpeed;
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
      value = kLargestSpeed + 1.0f;
    }
    const std::string line = settings.UseLockedSpeed ? "5" : "2";
    report.line("  device string " + quoted(device_string) + ": cannot be used");
    report.failsRun(
        "the device string " + quoted(device_string) + " cannot be used (error 64)",
        kCallerSeesNothing,
        value > kLargestSpeed
            ? "the speed " + speed + " in DOOR.SYS line " + line +
                  " is above 65535, the most the port takes: have the BBS write a lower "
                  "speed there (on a telnet or ssh line any speed does, such as 38400), or "
                  "set line 14 to Y and have the BBS write a locked speed up to 65535 in "
                  "DOOR.SYS line 5"
            : "DOOR.SYS line " + line + " must hold the speed as plain digits");
  }
}

}  // namespace

void explainPorts(ReportWriter& report, const PortCheck& check) {
  report.heading("Modem ports, with MIRVANDO_COM1..4 as set for this check:");
  const DropFile* caller = check.Caller;
  const PortWordEntry* selected = caller != nullptr ? findPortWord(caller->line(1)) : nullptr;
  const bool link_opens = check.Values != nullptr && check.Values->ShowToCaller &&
                          caller != nullptr && caller->line(1) != kLocalPortWord;
  for (int number = 1; number <= 4; ++number) {
    PortView view = viewPort(check.System, number);
    const bool this_call = selected != nullptr && selected->Number == number;
    report.line(view.Text + (this_call ? "  <- this call's port" : ""));
    if (this_call && link_opens) {
      checkSelectedPort(report, view, check.System.environment);
      checkDeviceString(report, view, *check.Values, *caller);
    }
  }
  if (caller == nullptr || check.Values == nullptr) {
    return;
  }
  if (caller->line(1) == kLocalPortWord) {
    report.line("  this call is local (COM0:): no port is opened");
  } else if (!check.Values->ShowToCaller) {
    report.line("  line 13 shows no list, so no port is opened");
  } else if (selected == nullptr) {
    report.line("  DOOR.SYS line 1 " + quoted(caller->line(1)) + " names no port");
    report.failsRun("DOOR.SYS line 1, " + quoted(caller->line(1)) + ", names no port",
                    "each call that is to see the list logs error 5 in section 600 in "
                    "Mirvando.Err, and the caller sees nothing",
                    "have the BBS write COM0: for a local call or COM1: to COM4: (capitals, "
                    "with the colon) in DOOR.SYS line 1");
  }
}

}  // namespace mirvando
