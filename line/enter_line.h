#ifndef MIRVANDO_LINE_ENTER_LINE_H_
#define MIRVANDO_LINE_ENTER_LINE_H_

// Enter is one key on every caller's line. Terminals and telnet clients send
// it as CR, CR NUL or CR LF (and a board's pseudo-terminal passes both
// bytes on): a NUL or LF right after a CR is no key. The CR is given at
// once, never held back for its follower, which is read past when it comes,
// within the same wait. A LF or NUL that follows anything else stays a key.
//
// When the line is closed right after a CR, the rest of that Enter already
// on the line is taken as well, so that the board's next prompt does not
// get it as a key of its own.

#include "line/modem_line_filter.h"

namespace mirvando {

class EnterLine : public ModemLineFilter {
 public:
  using ModemLineFilter::ModemLineFilter;

  void close() override;

 protected:
  int takeByte(unsigned char byte) override;

 private:
  bool after_cr_ = false;
};

}  // namespace mirvando

#endif  // MIRVANDO_LINE_ENTER_LINE_H_
