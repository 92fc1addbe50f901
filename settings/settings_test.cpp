#include "settings/settings.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "base/json.h"

namespace fs = std::filesystem;

namespace {

const std::string defaultServer = CORVANE_TEST_DEFAULT;

// A fresh APPDATA for each test; the data folder is APPDATA/CorvaneApp.
class settings_test : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/corvane-settings-XXXXXX";
    root = mkdtemp(pattern);
    setenv("APPDATA", root.c_str(), 1);
  }
  void TearDown() override {
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(root);
  }
  fs::path folder() const { return fs::path(root) / "CorvaneApp"; }
  fs::path file() const { return folder() / "config.json"; }
  void writeFile(const std::string& bytes) {
    fs::create_directories(folder());
    std::ofstream(file(), std::ios::binary) << bytes;
  }
  std::string readFile() const {
    std::ifstream in(file(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  std::string root;
};

}  // namespace

TEST_F(settings_test, reading_table) {
  struct row {
    const char* name;
    std::string file;  // "<missing>" for no file
    std::string expected;
  };
  const std::string dflt = defaultServer;
  const row rows[] = {
      {"missing", "<missing>", dflt},
      {"empty", "", dflt},
      {"server", R"({"server":"http://192.0.2.7:8000"})", "http://192.0.2.7:8000"},
      {"Server", R"({"Server":"http://192.0.2.7:8000"})", "http://192.0.2.7:8000"},
      {"SERVER", R"({"SERVER":"http://192.0.2.7:8000"})", "http://192.0.2.7:8000"},
      {"long s folds",
       "{\"\xC5\xBF"
       "erver\":\"http://192.0.2.7\"}",
       "http://192.0.2.7"},
      {"empty string", R"({"server":""})", dflt},
      {"null", R"({"server":null})", dflt},
      {"number", R"({"server":8000})", dflt},
      {"true", R"({"server":true})", dflt},
      {"last string wins", R"({"server":"http://192.0.2.7","server":"http://192.0.2.8"})",
       "http://192.0.2.8"},
      {"later non-string ignored", R"({"server":"http://192.0.2.7","SERVER":8000})",
       "http://192.0.2.7"},
      {"not trimmed", R"({"server":" alpha "})", " alpha "},
      {"byte-order mark", "\xEF\xBB\xBF{\"server\":\"http://192.0.2.7\"}", dflt},
      {"trailing comma", "{\"server\":\"http://192.0.2.7\",}", dflt},
      {"array", R"([{"server":"http://192.0.2.7"}])", dflt},
      {"second object", R"({"server":"http://192.0.2.7"}{"server":"http://192.0.2.8"})", dflt},
      {"other members", R"({"a":[1,{"b":null}],"server":"http://192.0.2.7","z":false})",
       "http://192.0.2.7"},
      {"escapes resolved", R"({"server":"http://192.0.2.7/a\u0026b"})", "http://192.0.2.7/a&b"},
      {"NUL treated as empty", R"({"server":"http://a\u0000b"})", dflt},
      {"invalid UTF-8 repaired", "{\"server\":\"http://a\xFF\"}", "http://a\xEF\xBF\xBD"},
      {"bad file after good member", "{\"server\":\"http://192.0.2.7\", oops}", dflt},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    fs::remove_all(folder());
    if (r.file != "<missing>") writeFile(r.file);
    EXPECT_EQ(loadConfig(), r.expected);
    EXPECT_EQ(fs::exists(file()), r.file != "<missing>");  // loading never writes
  }
}

TEST_F(settings_test, save_writes_the_exact_three_line_layout) {
  saveConfig("http://192.0.2.7:8000");
  std::string bytes = readFile();
  EXPECT_EQ(bytes, "{\n  \"server\": \"http://192.0.2.7:8000\"\n}");
  EXPECT_EQ(bytes.size(), 39u);
  EXPECT_FALSE(fs::exists(folder() / "config.json.tmp"));
  EXPECT_EQ(fs::status(file()).permissions() & fs::perms::all,
            fs::perms(0644) & ~fs::perms(0));  // 644 under the default umask
}

TEST_F(settings_test, saved_values_read_back) {
  struct row {
    std::string address, inFile, readBack;
  };
  const row rows[] = {
      {"http://192.0.2.7/a&b", R"("http://192.0.2.7/a\u0026b")", "http://192.0.2.7/a&b"},
      {"https://caf\xC3\xA9/\xE4\xB8\xAD", "\"https://caf\xC3\xA9/\xE4\xB8\xAD\"",
       "https://caf\xC3\xA9/\xE4\xB8\xAD"},
      {"a\"b\\c<d>", R"("a\"b\\c\u003cd\u003e")", "a\"b\\c<d>"},
      {"x\xFFy", R"("x\ufffdy")", "x\xEF\xBF\xBDy"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.address);
    saveConfig(r.address);
    EXPECT_EQ(readFile(), "{\n  \"server\": " + r.inFile + "\n}");
    EXPECT_EQ(loadConfig(), r.readBack);
  }
}

TEST_F(settings_test, saving_replaces_and_empty_means_default_next_start) {
  saveConfig("http://192.0.2.7");
  saveConfig("http://192.0.2.8");
  EXPECT_EQ(readFile(), "{\n  \"server\": \"http://192.0.2.8\"\n}");
  saveConfig("");
  EXPECT_EQ(readFile(), "{\n  \"server\": \"\"\n}");
  EXPECT_EQ(loadConfig(), defaultServer);
}

TEST_F(settings_test, save_recreates_a_deleted_data_folder) {
  saveConfig("http://192.0.2.7");
  fs::remove_all(folder());
  saveConfig("http://192.0.2.8");
  EXPECT_EQ(loadConfig(), "http://192.0.2.8");
}

TEST_F(settings_test, unwritable_file_is_left_alone_silently) {
  saveConfig("http://192.0.2.7");
  fs::permissions(file(), fs::perms(0444));
  saveConfig("http://192.0.2.8");
  EXPECT_EQ(loadConfig(), "http://192.0.2.7");  // a read-only file still reads
  EXPECT_FALSE(fs::exists(folder() / "config.json.tmp"));

  fs::remove(file());
  fs::create_directory(file());  // a folder in the way
  saveConfig("http://192.0.2.8");
  EXPECT_TRUE(fs::is_directory(file()));
  EXPECT_EQ(loadConfig(), defaultServer);
}

TEST_F(settings_test, a_file_in_place_of_the_data_folder_means_default) {
  std::ofstream(folder()) << "in the way";
  EXPECT_EQ(loadConfig(), defaultServer);
  saveConfig("http://192.0.2.8");  // nothing to write into, and no crash
  EXPECT_TRUE(fs::is_regular_file(folder()));
}

TEST_F(settings_test, empty_appdata_uses_the_current_folder) {
  // On Linux the port falls back to XDG_CONFIG_HOME and HOME; with all of
  // them empty it behaves as the Windows rule does.
  setenv("APPDATA", "", 1);
  std::string home = getenv("HOME") ? getenv("HOME") : "";
  setenv("HOME", "", 1);
  unsetenv("XDG_CONFIG_HOME");
  fs::path saved = fs::current_path();
  fs::current_path(root);
  EXPECT_EQ(dataDir(), "CorvaneApp");
  saveConfig("http://192.0.2.9");
  EXPECT_TRUE(fs::exists(fs::path(root) / "CorvaneApp" / "config.json"));
  EXPECT_EQ(loadConfig(), "http://192.0.2.9");
  fs::current_path(saved);
  setenv("HOME", home.c_str(), 1);
}

TEST(settings_paths_test, data_folder_by_system) {
  struct row {
    bool windows;
    std::string appData, xdg, home, expected;
  };
  const row rows[] = {
      {true, "C:\\Users\\ann\\AppData\\Roaming", "", "",
       "C:\\Users\\ann\\AppData\\Roaming\\CorvaneApp"},
      {true, "C:/Users/ann/AppData/Roaming/", "", "",
       "C:\\Users\\ann\\AppData\\Roaming\\CorvaneApp"},
      {true, "", "", "", "CorvaneApp"},
      {false, "/srv/appdata", "/x", "/home/ann", "/srv/appdata/CorvaneApp"},
      {false, "", "/home/ann/.xdg", "/home/ann", "/home/ann/.xdg/CorvaneApp"},
      {false, "", "", "/home/ann", "/home/ann/.config/CorvaneApp"},
      {false, "", "", "", "CorvaneApp"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.expected);
    EXPECT_EQ(dataDirFor(r.windows, r.appData, r.xdg, r.home), r.expected);
  }
}

// A save killed at any moment leaves the old or the new address, never a
// broken file.
TEST_F(settings_test, killed_saves_never_corrupt_the_file) {
  const std::string oldAddress = "http://192.0.2.7:8000/old";
  const std::string newAddress = "https://new.corvane.dev/" + std::string(2000, 'n');
  std::mt19937 random(42);
  std::uniform_int_distribution<int> delay(0, 3000);
  for (int round = 0; round < 150; ++round) {
    saveConfig(oldAddress);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (;;) {
        saveConfig(newAddress);
        saveConfig(oldAddress);
      }
    }
    usleep(delay(random));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    std::string bytes = readFile();
    ASSERT_TRUE(readJson(bytes).Error.empty()) << "round " << round << ": " << bytes;
    std::string server = loadConfig();
    ASSERT_TRUE(server == oldAddress || server == newAddress) << "round " << round;
  }
}
