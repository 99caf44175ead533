/*
 * Checks on a fake file system that a new entry is added behind the old ones.
 */
#include "app/error_log_file.h"

#include <gtest/gtest.h>

#include "errors/error_log.h"
#include "test/fakes/fake_platform.h"

namespace mirvando {
namespace {

TEST(ErrorLog, AppendsAndNeverShortens) {
  testing::FakeFileSystem files;
  // The older entry would vanish if the file were rewritten.
  files.files[kErrorLogFileName] = "older entry\r\n";
  appendErrorLog(files, ErrorNumber::IllegalFunctionCall, 600);
  EXPECT_EQ("older entry\r\nError  5 at line # 600 \r\n", files.files[kErrorLogFileName]);
}

}  // namespace
}  // namespace mirvando
