#ifndef MIRVANDO_SYSOP_CHECK_PORTS_H_
#define MIRVANDO_SYSOP_CHECK_PORTS_H_

// The modem-port part of the sysop's check: which device or stream each of
// COM1 to COM4 is (with the caller's line a DOOR32.SYS names), whether it is
// there, the port definition files of COM3 and COM4, the device string this
// call's drop file gives, and the charset the caller gets.

#include "sysop/check_command.h"
#include "sysop/check_report.h"

namespace mirvando {

struct CallerFile;
struct Settings;

struct PortCheck {
  const CheckSystem& System;
  const Settings* Values;  // nullptr when the settings could not be read
  const CallerFile* Caller;  // nullptr without a drop file
};

void explainPorts(ReportWriter& report, const PortCheck& check);

}  // namespace mirvando

#endif  // MIRVANDO_SYSOP_CHECK_PORTS_H_
