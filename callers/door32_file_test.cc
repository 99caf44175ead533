#include "callers/door32_file.h"

#include <gtest/gtest.h>

#include <string>

#include "inputs/com_variable.h"

namespace mirvando {
namespace {

TEST(Door32File, KnownByItsOwnNameInAnyCase) {
  struct Case {
    const char* Path;
    bool Door32;
  };
  const Case cases[] = {
      {"DOOR32.SYS", true},          {"door32.sys", true},
      {"/srv/bbs/node3/Door32.Sys", true}, {"drop/node12/door32.sys", true},
      {"DOOR.SYS", false},           {"/srv/door32.sys/DOOR.SYS", false},
      {"door32.sys.bak", false},     {"xdoor32.sys", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Path);
    EXPECT_EQ(c.Door32, isDoor32FileName(c.Path));
  }
}

// Each board's DOOR32.SYS as it writes it, and what the run makes of it.
TEST(Door32File, EachBoardsFileGivesTheCallerAndTheLine) {
  struct Case {
    const char* Board;
    std::string Text;
    Com1Variable Com1;
    const char* PortWord;
    const char* Line;
    const char* Name;
    const char* Node;
    const char* Level;
    const char* Graphics;
    const char* LockedSpeed;  // where the port opens
  };
  const Case cases[] = {
      {"Synchronet socket door",
       "2\r\n7\r\n38400\r\nSynchronet BBS 3.19\r\n12\r\nZoe Mueller\r\nZoe\r\n50\r\n58\r\n1\r\n3\r\n",
       Com1Variable::Unset, "COM1:", "telnet:7", "Zoe", "3", "50", "GR", "38400"},
      {"Synchronet stdio door, MIRVANDO_COM1=stdio",
       "0\r\n-1\r\n38400\r\nSynchronet BBS 3.19\r\n12\r\nZoe Mueller\r\nZoe\r\n50\r\n58\r\n1\r\n2\r\n",
       Com1Variable::Set, "COM1:", "", "Zoe", "2", "50", "GR", "38400"},
      {"ENiGMA½ over a pseudo-terminal",
       "2\n-1\n57600\nENiGMA-BBS 0.0.14\n4\nZoë Müller\nzoe\n30\n120\n1\n5\n",
       Com1Variable::Unset, "COM1:", "stdio", "zoe", "5", "30", "GR", "57600"},
      {"WWIV 5 on Unix, the socket on line 2",
       "0\r\n9\r\n38400\r\nWWIV 5.8\r\n1\r\nThe Sysop\r\nSYSOP\r\n255\r\n60\r\n1\r\n1\r\n",
       Com1Variable::Set, "COM1:", "", "SYSOP", "1", "255", "GR", "38400"},
      {"Maximus NG", "2\n5\n115200\nMaximus 3.03\n1\nGrace Hopper\n\n100\n60\n0\n2\n",
       Com1Variable::Unset, "COM1:", "telnet:5", "Grace Hopper", "2", "100", "NG", "0"},
      {"Mystic", "2\r\n13\r\n38400\r\nMystic BBS 1.12\r\n3\r\nAda\r\nAda L\r\n20\r\n60\r\n1\r\n4\r\n",
       Com1Variable::Unset, "COM1:", "telnet:13", "Ada L", "4", "20", "GR", "38400"},
      {"a local call", "0\r\n0\r\n0\r\nBBS\r\n1\r\nSysop\r\nSysop\r\n255\r\n60\r\n1\r\n0\r\n",
       Com1Variable::Unset, "COM0:", "", "Sysop", "0", "255", "GR", "0"},
      {"a serial caller", "1\r\n4\r\n19200\r\nBBS\r\n1\r\nA\r\nB\r\n10\r\n60\r\n3\r\n1\r\n",
       Com1Variable::Unset, "COM1:", "fd:4", "B", "1", "10", "GR", "19200"},
      {"an unknown comm type counts as local", "3\n4\n2400\nBBS\n1\nA\nB\n10\n60\n1\n1\n",
       Com1Variable::Unset, "COM0:", "", "B", "1", "10", "GR", "2400"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Board);
    const Door32Call call = readDoor32File(c.Text, c.Com1);
    const DropFile& drop = call.Drop;
    EXPECT_EQ(c.PortWord, drop.line(1));
    EXPECT_EQ(c.Line, call.HandedOverLine.Value);
    EXPECT_EQ(*c.Line == '\0', call.HandedOverLine.Kind == LineKind::Unset);
    EXPECT_EQ(c.Name, drop.line(10));
    EXPECT_EQ("", drop.line(11));
    EXPECT_EQ(c.Node, drop.line(4));
    EXPECT_EQ(c.Level, drop.line(15));
    EXPECT_EQ(c.Graphics, drop.GraphicsMode);
    EXPECT_EQ("8", drop.line(3));
    EXPECT_EQ(c.LockedSpeed, drop.line(5));
    EXPECT_EQ("", drop.line(28));
    EXPECT_EQ("", drop.line(29));
  }
}

TEST(Door32File, SpeedNameAndGraphicsFromTheirLines) {
  const Door32Call call =
      readDoor32File("2\n-1\n 9600\nBBS\n1\nReal Name\n   \n10\n60\n4\n1\n", Com1Variable::Unset);
  EXPECT_EQ(" 9600", call.Drop.line(2));
  EXPECT_EQ(" 9600", call.Drop.line(5));
  EXPECT_EQ("Real Name", call.Drop.line(10));  // a blank handle is none
  EXPECT_EQ("GR", call.Drop.GraphicsMode);      // Max Graphics, like every emulation but ASCII
  EXPECT_EQ(LineKind::Stdio, call.HandedOverLine.Kind);
}

// The Baud column shows the rate as written; the port opens at the locked
// speed, which is the rate when the port takes it and otherwise "0", a speed
// the port never sets.
TEST(Door32File, TheLockedSpeedIsOneThePortTakes) {
  struct Case {
    const char* Rate;
    const char* LockedSpeed;
  };
  const Case cases[] = {
      {"38400", "38400"},   {" 9600", " 9600"},   {"65535", "65535"},  {"065535", "065535"},
      {"65536", "0"},       {"115200", "0"},      {" 230400", "0"},   {"0000115200", "0"},
      {"99999999999999999999999", "0"},           {"", ""},            {"0", "0"},
      // No whole number, as the port reads a speed: the open names it, as for a
      // DOOR.SYS.
      {"fast", "fast"},     {"115200.0", "115200.0"},   {"115200 ", "115200 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("rate \"") + c.Rate + "\"");
    const Door32Call call = readDoor32File(
        std::string("2\n5\n") + c.Rate + "\nBBS\n1\nA\nB\n10\n60\n1\n1\n", Com1Variable::Unset);
    EXPECT_EQ(c.Rate, call.Drop.line(2));
    EXPECT_EQ(c.LockedSpeed, call.Drop.line(5));
  }
}

TEST(Door32File, CommTypeAndEmulationAreWholeNumbers) {
  struct Case {
    const char* Type;
    const char* Emulation;
    const char* PortWord;
    const char* Graphics;
  };
  const Case cases[] = {
      {" 2 ", "01", "COM1:", "GR"}, {"002", "00", "COM1:", "NG"}, {"2.0", "1.5", "COM0:", "NG"},
      {"1e99", "1e99", "COM0:", "NG"}, {"-1", "-1", "COM0:", "NG"}, {"", "", "COM0:", "NG"},
      {"01", "99999999999999999999", "COM1:", "GR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Type) + " / " + c.Emulation);
    const Door32Call call = readDoor32File(
        std::string(c.Type) + "\n4\n2400\nBBS\n1\nA\nB\n10\n60\n" + c.Emulation + "\n1\n",
        Com1Variable::Unset);
    EXPECT_EQ(c.PortWord, call.Drop.line(1));
    EXPECT_EQ(c.Graphics, call.Drop.GraphicsMode);
  }
}

// Line 2 names the caller's line by the digits rule every descriptor is read
// by: -1 alone is the door's own standard input and output; any other text
// that is no descriptor number stays in the line, where the port refuses it,
// rather than sending the list to standard output.
TEST(Door32File, TheHandleNamesTheLineOrIsRefusedWithIt) {
  struct Case {
    const char* Type;
    const char* Handle;
    const char* Line;
    bool NoDescriptor;  // the port refuses the line as naming no descriptor
  };
  const Case cases[] = {
      {"2", "5", "telnet:5", false},
      {"2", " 5 ", "telnet:5", false},
      {"2", "0", "telnet:0", false},
      {"2", "-1", "stdio", false},
      {"2", " -1\t", "stdio", false},
      {"2", "-2", "telnet:-2", true},
      {"2", "2147483648", "telnet:2147483648", true},
      {"2", "5abc", "telnet:5abc", true},
      {"2", "", "telnet:", true},
      {"2", "-01", "telnet:-01", true},
      {"1", "4", "fd:4", false},
      {"1", "5abc", "fd:5abc", true},
      {"1", "-1", "fd:-1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("type ") + c.Type + ", handle \"" + c.Handle + "\"");
    const Door32Call call = readDoor32File(
        std::string(c.Type) + "\n" + c.Handle + "\n38400\nBBS\n1\nA\nB\n10\n60\n1\n1\n",
        Com1Variable::Unset);
    EXPECT_EQ("COM1:", call.Drop.line(1));
    // Read once, here: the port takes the line as it is.
    const PortLine& line = call.HandedOverLine;
    EXPECT_EQ(c.Line, line.Value);
    EXPECT_EQ(LineSource::DropFile, line.Source);
    EXPECT_EQ(kDropFileLineName, line.Name);
    EXPECT_EQ(c.NoDescriptor, line.Kind == LineKind::Descriptor && line.Fd < 0);
  }
}

TEST(Door32File, AShortFileLeavesTheMissingValuesEmpty) {
  const Door32Call call = readDoor32File("2\n6\n", Com1Variable::Unset);
  EXPECT_EQ("COM1:", call.Drop.line(1));
  EXPECT_EQ("telnet:6", call.HandedOverLine.Value);
  EXPECT_TRUE(call.HandedOverLine.Telnet);
  EXPECT_EQ(6, call.HandedOverLine.Fd);
  EXPECT_EQ("", call.Drop.line(2));
  EXPECT_EQ("", call.Drop.line(10));
  EXPECT_EQ("NG", call.Drop.GraphicsMode);
  EXPECT_EQ("", call.Drop.line(15));
}

// The run and the sysop's check read a drop file through this one door: the
// name picks the reader, and a line named in a DOOR32.SYS is handed over only
// while MIRVANDO_COM1 is unset.
TEST(Door32File, CallerFileIsReadByItsName) {
  const std::string door32 = "2\n7\n38400\nBBS\n1\nReal\nAlias\n30\n60\n1\n3\n";
  struct Case {
    const char* Path;
    Com1Variable Com1;
    DropFileKind Kind;
    const char* Line;
    const char* Name;
  };
  const Case cases[] = {
      {"node3/door32.sys", Com1Variable::Unset, DropFileKind::Door32Sys, "telnet:7", "Alias"},
      {"node3/DOOR32.SYS", Com1Variable::Set, DropFileKind::Door32Sys, "", "Alias"},
      // The same text under another name is a DOOR.SYS: line 10 is its name.
      {"node3/DOOR.SYS", Com1Variable::Unset, DropFileKind::DoorSys, "", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Path);
    const CallerFile file = readCallerFile(c.Path, door32, c.Com1);
    EXPECT_EQ(c.Kind, file.Kind);
    EXPECT_EQ(c.Line, file.HandedOverLine.Value);
    EXPECT_EQ(c.Name, file.Drop.line(10));
    // One rate gives both speeds: the port opens at the one it can take.
    EXPECT_EQ(c.Kind == DropFileKind::Door32Sys, file.PortAtLockedSpeed);
  }
  // A local call names no line.
  EXPECT_EQ(LineKind::Unset,
            readCallerFile("door32.sys", "0\n7\n", Com1Variable::Unset).HandedOverLine.Kind);
}

// What the sysop is told about a DOOR32.SYS line is where the reader takes
// the value from.
TEST(Door32File, SourceLineIsTheLineTheValueComesFrom) {
  const std::string text = "c1\nc2\nc3\nc4\nc5\nc6\nc7\nc8\nc9\nc10\nc11\n";
  const DropFile drop = readDoor32File(text, Com1Variable::Unset).Drop;
  for (const int line : {2, 4, 5, 10, 15}) {
    SCOPED_TRACE(line);
    const int source = sourceLineFor(DropFileKind::Door32Sys, line);
    ASSERT_GT(source, 0);
    EXPECT_EQ("c" + std::to_string(source), drop.line(line));
    EXPECT_EQ(line, sourceLineFor(DropFileKind::DoorSys, line));
  }
  EXPECT_EQ(door32_line::kCommType, sourceLineFor(DropFileKind::Door32Sys, 1));
  EXPECT_EQ(door32_line::kEmulation, sourceLineFor(DropFileKind::Door32Sys, 20));
  EXPECT_EQ(0, sourceLineFor(DropFileKind::Door32Sys, 3));
  EXPECT_EQ(0, sourceLineFor(DropFileKind::Door32Sys, 11));
}

}  // namespace
}  // namespace mirvando
