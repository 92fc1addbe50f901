/*
 * Runs runServerPreset with APPDATA pointed at a fresh temporary folder per test. It checks the
 * returned status and the exact bytes left at CorvaneApp/config.json. A table test covers write
 * and check, missing, malformed, repeated and non-canonical /SERVER arguments and the helper's own
 * usage errors. A second test puts an unreplaceable file in the way.
 */
#include "resources/server_preset.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "settings/settings.h"

namespace fs = std::filesystem;

namespace {

// The earlier file's bytes; rows marked "<earlier>" expect exactly these afterwards.
const std::string stored = settingsText("https://old.corvane.example");

// A fresh APPDATA per case, holding an earlier settings file when asked.
class server_preset_test : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/corvane-preset-XXXXXX";
    // mkdtemp replaces the XXXXXX in pattern and returns it. root copies the name before pattern
    // goes out of scope.
    root = mkdtemp(pattern);
    // Overwrite is 1, so each test's folder replaces the previous test's APPDATA.
    setenv("APPDATA", root.c_str(), 1);
  }
  void TearDown() override { fs::remove_all(root); }

  void reset(bool withEarlierFile) {
    // Each row starts without a folder, so no row sees a file an earlier row wrote.
    fs::remove_all(folder());
    if (!withEarlierFile) return;
    fs::create_directories(folder());
    std::ofstream(file(), std::ios::binary) << stored;
  }
  // The settings file's bytes; "<none>" when there is no file.
  std::string settingsFile() const {
    if (!fs::exists(file())) return "<none>";
    std::ifstream in(file(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  fs::path folder() const { return fs::path(root) / "CorvaneApp"; }
  fs::path file() const { return folder() / "config.json"; }

  std::string root;
};

}  // namespace

TEST_F(server_preset_test, the_installer_arguments_to_status_and_settings_file) {
  struct row {
    std::vector<std::string> arguments;
    bool earlierFile;
    presetStatus expected;
    std::string file;  // "<none>" for no file, "<earlier>" for the earlier one unchanged
  };
  const std::string none = "<none>", earlier = "<earlier>";
  // A trailing slash is dropped, https is put in front and the host's letter case is kept. A
  // lowercase "/server=" still counts and surrounding spaces are trimmed. Quotes, "$" and "&"
  // reach the file unchanged. "/SERVERS=" begins with /SERVER, so it is rejected rather than
  // ignored. "WRITE" is a usage error because the command is compared exactly.
  const row rows[] = {
      // Written in canonical form, over an earlier file too.
      {{"write", "/S", "/SERVER=ERP.example.com:8443/app/"},
       false,
       presetDone,
       settingsText("https://ERP.example.com:8443/app")},
      {{"write", "/SERVER=http://192.0.2.9:8000", "/S"},
       true,
       presetDone,
       settingsText("http://192.0.2.9:8000")},
      {{"write", "/server= http://192.0.2.9/my app/ "},
       false,
       presetDone,
       settingsText("http://192.0.2.9/my app")},
      {{"write", "/SERVER=http://a\"b/$INSTDIR&x"},
       false,
       presetDone,
       settingsText("http://a\"b/$INSTDIR&x")},
      // Checking never writes.
      {{"check", "/SERVER=ERP.example.com"}, false, presetDone, none},
      {{"check", "/SERVER=ERP.example.com"}, true, presetDone, earlier},
      // Nothing asked for: the earlier file stays.
      {{"write", "/S", "/DESKTOPSHORTCUT"}, true, presetNotGiven, earlier},
      {{"write"}, false, presetNotGiven, none},
      // Refused: nothing is written.
      {{"write", "/SERVER=ERP example.com"}, true, presetRejected, earlier},
      {{"write", "/SERVER=ERP example.com"}, false, presetRejected, none},
      {{"check", "/SERVER=ERP example.com"}, false, presetRejected, none},
      {{"write", "/SERVER="}, false, presetRejected, none},
      {{"write", "/SERVER"}, true, presetRejected, earlier},
      {{"write", "/SERVERS=ERP.example.com"}, false, presetRejected, none},
      {{"write", "/SERVER=http://a", "/SERVER=http://a"}, false, presetRejected, none},
      {{"write", "/SERVER=http://alpha/%00"}, false, presetRejected, none},
      // The helper's own command line.
      {{}, false, presetUsage, none},
      {{"/SERVER=ERP.example.com"}, false, presetUsage, none},
      {{"WRITE", "/SERVER=ERP.example.com"}, false, presetUsage, none},
  };
  for (const row& r : rows) {
    std::string line;
    for (const std::string& argument : r.arguments) line += " [" + argument + "]";
    SCOPED_TRACE(line);
    reset(r.earlierFile);
    EXPECT_EQ(runServerPreset(r.arguments), r.expected);
    // "<earlier>" is compared against stored, so an unchanged earlier file passes.
    EXPECT_EQ(settingsFile(), r.file == earlier ? stored : r.file);
  }
}

TEST_F(server_preset_test, a_file_that_cannot_be_replaced_is_reported_and_kept) {
  reset(true);
  // A read-only file that cannot be replaced must give presetNotWritten and keep its old bytes.
  fs::permissions(file(), fs::perms(0444));
  EXPECT_EQ(runServerPreset({"write", "/SERVER=ERP.example.com"}), presetNotWritten);
  EXPECT_EQ(settingsFile(), stored);

  fs::remove(file());
  // A directory at the file's path must also give presetNotWritten and stay a directory.
  fs::create_directory(file());  // a folder in the way
  EXPECT_EQ(runServerPreset({"write", "/SERVER=ERP.example.com"}), presetNotWritten);
  EXPECT_TRUE(fs::is_directory(file()));
}
