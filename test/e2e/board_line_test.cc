// The ways today's boards hand the door its caller: a telnet socket, a
// DOOR32.SYS, a caller whose terminal reads UTF-8 or US-ASCII.

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <string>

#include "test/e2e/door_checks.h"

namespace mirvando::e2e {
namespace {

using namespace std::string_literals;
using SocketKind = DoorHarness::SocketKind;

constexpr int kSocketFd = 5;

const std::string kNegotiation =
    "\xff\xfb\x1f"                          // IAC WILL NAWS
    "\xff\xfd\x01\xff\xfb\x18"              // IAC DO ECHO, IAC WILL TERMINAL-TYPE
    "\xff\xfa\x1f\x00\x53\x00\x18\xff\xf0"s;  // IAC SB NAWS 83 ('S') x 24 IAC SE

std::string doubled255(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    out += c;
    if (c == '\xff') {
      out += c;
    }
  }
  return out;
}

// The bytes read as code page 437 and turned into UTF-8 by iconv.
std::string cp437AsUtf8(const std::string& bytes) {
  iconv_t convert = iconv_open("UTF-8", "CP437");
  EXPECT_NE(convert, reinterpret_cast<iconv_t>(-1));
  std::string in_text = bytes;
  std::string out(bytes.size() * 3 + 16, '\0');
  char* in = in_text.data();
  char* to = out.data();
  std::size_t in_left = in_text.size();
  std::size_t out_left = out.size();
  EXPECT_NE(iconv(convert, &in, &in_left, &to, &out_left), static_cast<std::size_t>(-1));
  iconv_close(convert);
  out.resize(out.size() - out_left);
  return out;
}

const char* kindName(SocketKind kind) {
  return kind == SocketKind::Pair ? "socket pair" : "loopback TCP";
}

// A telnet client negotiates at the MORE prompt (its window size holds an
// 'S') and answers with CR NUL: one key, nothing else. The caller then hangs
// up at the end-of-list prompt, which the door must still be waiting at:
// a NUL taken as a key would have answered it and sent the closing texts.
TEST(TelnetLine, NegotiationIsNoKeyAndCrNulIsOne) {
  for (SocketKind kind : {SocketKind::Pair, SocketKind::LoopbackTcp}) {
    SCOPED_TRACE(kindName(kind));
    DoorHarness h;
    LongList list(20);  // 30 lines: one MORE prompt, then the end
    setUpDoor(h, list.Config, remoteCaller("COM1:", "GR"));
    h.writeFile("LASTCALL.ANS", historyFile(list.Old));
    h.attachModemAsSocket(kind, kSocketFd);
    h.setEnv("MIRVANDO_COM1", "telnet:" + std::to_string(kSocketFd));
    h.answer(Stream::Modem, kMorePrompt, kNegotiation + "\r\0"s);
    h.hangUpWhenSeen(Stream::Modem, kEndPrompt);
    RunResult result = h.run();
    EXPECT_FALSE(result.TimedOut) << describe(result);
    EXPECT_EQ(2u, result.StepsDone) << describe(result);

    // The hang-up ends the run before the plain pass.
    EXPECT_EQ(visible(result.Modem), visible(shownUpToTheEndPrompt(h, list)));
  }
}

// A name holding byte 255 reaches a telnet caller as IAC IAC, and a raw
// descriptor's caller as the one byte.
TEST(TelnetLine, Byte255IsDoubledOnTelnetOnly) {
  std::string sent[2];
  const char* forms[2] = {"fd:", "telnet:"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(forms[i]);
    DoorHarness h;
    DropFileText drop = remoteCaller("COM1:", "GR");
    drop.line(10) = "Ada\xffLovelace";
    setUpDoor(h, defaultConfig(), drop);
    h.attachModemAsSocket(SocketKind::Pair, kSocketFd);
    h.setEnv("MIRVANDO_COM1", forms[i] + std::to_string(kSocketFd));
    h.answer(Stream::Modem, kEndPrompt, "x");
    RunResult result = h.run();
    EXPECT_FALSE(result.TimedOut) << describe(result);
    EXPECT_EQ(0, result.ExitStatus);
    sent[i] = result.Modem;
  }
  ASSERT_NE(std::string::npos, sent[0].find("Ada\xffLovelace"));
  EXPECT_EQ(std::string::npos, sent[0].find("\xff\xff"));
  EXPECT_EQ(visible(doubled255(sent[0])), visible(sent[1]));
}

// Each board's DOOR32.SYS as it writes it, with the wrapper's environment:
// the list reaches the caller on the line the file names, and nothing meant
// for the sysop does.
TEST(Door32, EachBoardsFilePutsTheListOnTheCallersLine) {
  struct Case {
    const char* Board;
    const char* FileName;
    std::string Text;   // %d: the socket's descriptor
    const char* Com1;   // MIRVANDO_COM1 in the wrapper, or nullptr
    bool OnStdio;       // the caller's line is the door's terminal
    const char* Name;   // as listed
  };
  const Case cases[] = {
      {"Synchronet, socket door", "DOOR32.SYS",
       "2\r\n%d\r\n38400\r\nSynchronet BBS 3.19\r\n12\r\nGrace Hopper\r\nAmazing Grace\r\n50\r\n58\r\n1\r\n3\r\n",
       nullptr, false, "Amazing Grace"},
      {"Synchronet, stdio door", "DOOR32.SYS",
       "0\r\n-1\r\n38400\r\nSynchronet BBS 3.19\r\n12\r\nGrace Hopper\r\nAmazing Grace\r\n50\r\n58\r\n1\r\n3\r\n",
       "stdio", true, "Amazing Grace"},
      {"ENiGMA½ over its pseudo-terminal", "door32.sys",
       "2\n-1\n57600\nENiGMA-BBS\n4\nGrace Hopper\ngrace\n30\n120\n1\n5\n", nullptr, true,
       "grace"},
      {"WWIV 5, the socket on line 2", "door32.sys",
       "0\r\n%d\r\n38400\r\nWWIV 5.8\r\n1\r\nGrace Hopper\r\nGRACE\r\n100\r\n60\r\n1\r\n1\r\n",
       "telnet:%d", false, "GRACE"},
      {"Maximus NG", "DOOR32.SYS", "2\n%d\n38400\nMaximus 3.03\n1\nGrace Hopper\n\n100\n60\n1\n2\n",
       nullptr, false, "Grace Hopper"},
      {"Mystic", "DOOR32.SYS",
       "2\r\n%d\r\n38400\r\nMystic BBS 1.12\r\n3\r\nGrace Hopper\r\nGrace H\r\n40\r\n60\r\n1\r\n4\r\n",
       nullptr, false, "Grace H"},
  };
  const auto filled = [](std::string text) {
    const std::size_t at = text.find("%d");
    return at == std::string::npos ? text : text.replace(at, 2, std::to_string(kSocketFd));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Board);
    DoorHarness h;
    ConfigFile config = defaultConfig();
    config.line(2) = c.FileName;
    h.writeFile("Mirvando.cfg", config.text());
    h.writeFile(c.FileName, filled(c.Text));
    if (!c.OnStdio) {
      h.attachModemAsSocket(SocketKind::Pair, kSocketFd);
    }
    if (c.Com1 != nullptr) {
      h.setEnv("MIRVANDO_COM1", filled(c.Com1));
    }
    const Stream line = c.OnStdio ? Stream::Local : Stream::Modem;
    h.answer(line, kEndPrompt, "x");
    RunResult result = h.run();
    EXPECT_FALSE(result.TimedOut) << describe(result);
    EXPECT_EQ(0, result.ExitStatus) << describe(result);

    ShowPlan plan;
    plan.File = h.readFile("LASTCALL.ANS").value_or("");
    const std::vector<std::string> rows = rowLinesOf(plan.File);
    ASSERT_FALSE(rows.empty());
    EXPECT_NE(std::string::npos, rows[0].find(c.Name)) << visible(rows[0]);
    const std::string& caller = c.OnStdio ? result.Local : result.Modem;
    EXPECT_EQ(visible(caller), visible("\r" + expectedShow(plan).Modem + "\r" + kClosingTexts));
    if (!c.OnStdio) {
      EXPECT_EQ("", visible(result.Local));  // no sysop screen by default on a handed-over line
    }
  }
}

// Boards write 115200 and more for telnet callers, and a DOOR32.SYS gives the
// one rate for both speeds: the list still reaches the caller, with the rate
// in the Baud column.
TEST(Door32, ARateAboveWhatThePortTakesStillShowsTheList) {
  struct Case {
    const char* Line;
    std::string Text;  // %d: the socket's descriptor
    bool OnStdio;
  };
  const Case cases[] = {
      {"telnet socket", "2\n%d\n115200\nMaximus 3.03\n1\nGrace Hopper\n\n100\n60\n1\n2\n", false},
      {"pseudo-terminal", "2\n-1\n230400\nENiGMA-BBS\n4\nGrace Hopper\ngrace\n30\n120\n1\n5\n",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Line);
    DoorHarness h;
    ConfigFile config = defaultConfig();
    config.line(2) = "door32.sys";
    h.writeFile("Mirvando.cfg", config.text());
    std::string text = c.Text;
    if (const std::size_t at = text.find("%d"); at != std::string::npos) {
      text.replace(at, 2, std::to_string(kSocketFd));
    }
    h.writeFile("door32.sys", text);
    if (!c.OnStdio) {
      h.attachModemAsSocket(SocketKind::Pair, kSocketFd);
    }
    const Stream line = c.OnStdio ? Stream::Local : Stream::Modem;
    h.answer(line, kEndPrompt, "x");
    RunResult result = h.run();
    EXPECT_FALSE(result.TimedOut) << describe(result);
    EXPECT_EQ(0, result.ExitStatus) << describe(result);
    EXPECT_FALSE(h.readFile("Mirvando.Err").has_value());

    ShowPlan plan;
    plan.File = h.readFile("LASTCALL.ANS").value_or("");
    const std::vector<std::string> rows = rowLinesOf(plan.File);
    ASSERT_FALSE(rows.empty());
    EXPECT_NE(std::string::npos, rows[0].find(c.OnStdio ? " 23.0" : " 11.5")) << visible(rows[0]);
    const std::string& caller = c.OnStdio ? result.Local : result.Modem;
    EXPECT_EQ(visible(caller), visible("\r" + expectedShow(plan).Modem + "\r" + kClosingTexts));
  }
}

// A caller in a UTF-8 terminal on a telnet socket: what arrives is UTF-8, the
// frame included, and the name the board wrote in UTF-8 shows as written.
TEST(CallerCharset, Utf8CallerReadsTheListAsUtf8) {
  DoorHarness h;
  ConfigFile config = defaultConfig();
  config.line(2) = "door32.sys";
  h.writeFile("Mirvando.cfg", config.text());
  h.writeFile("door32.sys", "2\n" + std::to_string(kSocketFd) +
                                "\n38400\nBBS\n1\nZo\u00eb M\u00fcller\n\n10\n60\n1\n1\n");
  h.attachModemAsSocket(SocketKind::LoopbackTcp, kSocketFd);
  h.setEnv("MIRVANDO_CALLER_CHARSET", "UTF-8");
  h.answer(Stream::Modem, kEndPrompt, "\xc3\xa9");  // é: one key
  RunResult result = h.run();
  EXPECT_FALSE(result.TimedOut) << describe(result);
  EXPECT_EQ(0, result.ExitStatus);

  ShowPlan plan;
  plan.File = h.readFile("LASTCALL.ANS").value_or("");
  EXPECT_NE(std::string::npos, plan.File.find("Zo\x89 M\x81ller"));  // the list stays code page 437
  const std::string shown = "\r" + expectedShow(plan).Modem + "\r" + kClosingTexts;
  EXPECT_EQ(visible(result.Modem), visible(cp437AsUtf8(shown)));
  EXPECT_NE(std::string::npos, result.Modem.find("\u2554\u2550\u2550"));  // the top of the frame
  EXPECT_NE(std::string::npos, result.Modem.find("Zo\u00eb M\u00fcller"));
}

// What a US-ASCII terminal is to show of code page 437: the straight lines
// of the frame as - = |, its corners and junctions (B3 to DA) as +, any other
// byte above 127 as ?.
std::string cp437AsAscii(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out.push_back(c);
    } else if (byte == 0xC4) {
      out.push_back('-');
    } else if (byte == 0xCD) {
      out.push_back('=');
    } else if (byte == 0xB3 || byte == 0xBA) {
      out.push_back('|');
    } else {
      out.push_back(byte >= 0xB3 && byte <= 0xDA ? '+' : '?');
    }
  }
  return out;
}

TEST(CallerCharset, AsciiCallerGetsNoByteAbove127) {
  for (const char* name : {"us-ascii", "US-ASCII", "ascii"}) {
    SCOPED_TRACE(name);
    DoorHarness h;
    setUpDoor(h, defaultConfig(), remoteCaller("COM1:", "GR"));
    h.attachModem(1);
    h.setEnv("MIRVANDO_CALLER_CHARSET", name);
    h.answer(Stream::Modem, kEndPrompt, "x");
    RunResult result = h.run();
    EXPECT_FALSE(result.TimedOut) << describe(result);
    for (char c : result.Modem) {
      ASSERT_LT(static_cast<unsigned char>(c), 128u) << visible(result.Modem);
    }
    ShowPlan plan;
    plan.File = h.readFile("LASTCALL.ANS").value_or("");
    EXPECT_EQ(visible(result.Modem),
              visible(cp437AsAscii("\r" + expectedShow(plan).Modem + "\r" + kClosingTexts)));
    EXPECT_NE(std::string::npos, result.Modem.find("+===")) << visible(result.Modem);
    // The sysop's mirror and the files keep code page 437.
    EXPECT_NE(std::string::npos, result.Local.find("\xc9\xcd\xcd"));
    EXPECT_NE(std::string::npos, plan.File.find("\xc9\xcd\xcd"));
  }
}

}  // namespace
}  // namespace mirvando::e2e
