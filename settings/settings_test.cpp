#include "settings/settings.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <vector>

#include "base/json.h"
#include "base/temporary_names.h"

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
  std::string readFile() const { return readPath(file()); }
  static std::string readPath(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  // Everything in the data folder but the settings file and what a test put there.
  std::vector<std::string> strayFiles(const std::vector<std::string>& expected = {}) const {
    std::vector<std::string> stray;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder())) {
      std::string name = entry.path().filename().string();
      if (name != "config.json" &&
          std::find(expected.begin(), expected.end(), name) == expected.end())
        stray.push_back(name);
    }
    return stray;
  }
  fs::perms mode(const fs::path& path) const {
    return fs::status(path).permissions() & fs::perms::all;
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
  EXPECT_TRUE(saveConfig("http://192.0.2.7:8000"));
  std::string bytes = readFile();
  EXPECT_EQ(bytes, "{\n  \"server\": \"http://192.0.2.7:8000\"\n}");
  EXPECT_EQ(bytes.size(), 39u);
  EXPECT_EQ(strayFiles(), std::vector<std::string>());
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

TEST_F(settings_test, unwritable_file_is_left_alone_and_the_save_says_so) {
  saveConfig("http://192.0.2.7");
  fs::permissions(file(), fs::perms(0444));
  EXPECT_FALSE(saveConfig("http://192.0.2.8"));
  EXPECT_EQ(loadConfig(), "http://192.0.2.7");  // a read-only file still reads
  EXPECT_EQ(strayFiles(), std::vector<std::string>());

  fs::remove(file());
  fs::create_directory(file());  // a folder in the way
  EXPECT_FALSE(saveConfig("http://192.0.2.8"));
  EXPECT_TRUE(fs::is_directory(file()));
  EXPECT_EQ(loadConfig(), defaultServer);
}

TEST_F(settings_test, a_file_in_place_of_the_data_folder_means_default) {
  std::ofstream(folder()) << "in the way";
  EXPECT_EQ(loadConfig(), defaultServer);
  EXPECT_FALSE(saveConfig("http://192.0.2.8"));  // nothing to write into, and no crash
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
  saveConfig(oldAddress);  // clears what the killed saves left behind
  EXPECT_EQ(strayFiles(), std::vector<std::string>());
}

namespace {

// Runs the function in a child process and gives its exit status; for root,
// the child runs as nobody, owning the test's folder, so that folder
// permissions bind it as they bind a user.
int inUnprivilegedChild(const std::string& root, const std::function<bool()>& body) {
  pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0) {
      const uid_t nobody = 65534;
      for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
        if (lchown(entry.path().c_str(), nobody, nobody) != 0) _exit(3);
      if (lchown(root.c_str(), nobody, nobody) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)
        _exit(3);
    }
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// Two programs saving at once each publish a whole file of their own. On a
// disk file system, where flushing takes time: on a memory one the saves of
// a shared temporary file hardly ever overlap.
TEST_F(settings_test, two_programs_saving_at_once_never_mix_their_files) {
  const std::string shortAddress = "http://a";
  const std::string longAddress = "http://" + std::string(3000, 'b');
  const std::string shortFile = settingsText(shortAddress), longFile = settingsText(longAddress);
  int invalid = 0;
  for (int round = 0; round < 300; ++round) {
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    const std::string& mine = child == 0 ? longAddress : shortAddress;
    if (child == 0) {
      char go;
      close(start[1]);
      if (read(start[0], &go, 1) != 0) _exit(2);  // the parent's close is the start
    } else {
      close(start[0]);
      close(start[1]);  // both begin together
    }
    for (int save = 0; save < 50; ++save) saveConfig(mine);
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
    std::string bytes = readFile();
    if (bytes != shortFile && bytes != longFile) {
      ++invalid;
      ADD_FAILURE() << "round " << round << ": " << bytes.substr(0, 80);
    }
    ASSERT_EQ(strayFiles(), std::vector<std::string>()) << "round " << round;
  }
  EXPECT_EQ(invalid, 0);
}

TEST_F(settings_test, a_folder_named_like_the_old_temporary_file_does_not_stop_saves) {
  fs::create_directories(folder() / "config.json.tmp");
  saveConfig("http://192.0.2.7");
  EXPECT_EQ(loadConfig(), "http://192.0.2.7");
  EXPECT_TRUE(fs::is_directory(folder() / "config.json.tmp"));  // not ours to remove
  EXPECT_EQ(strayFiles({"config.json.tmp"}), std::vector<std::string>());
}

TEST_F(settings_test, the_saved_file_keeps_its_permission_bits) {
  for (fs::perms bits : {fs::perms(0600), fs::perms(0640), fs::perms(0664), fs::perms(0644)}) {
    SCOPED_TRACE(static_cast<int>(bits));
    saveConfig("http://192.0.2.7");
    fs::permissions(file(), bits);
    saveConfig("http://192.0.2.8");
    EXPECT_EQ(loadConfig(), "http://192.0.2.8");
    EXPECT_EQ(mode(file()), bits);
  }
}

TEST_F(settings_test, a_symbolic_link_is_followed_and_its_target_replaced) {
  fs::create_directories(folder());
  const fs::path elsewhere = fs::path(root) / "elsewhere";
  fs::create_directories(elsewhere);
  struct row {
    const char* name;
    fs::path linkTo;  // as written in the link
    fs::path target;  // the file it names
    bool targetExists;
  };
  const row rows[] = {
      {"absolute link", elsewhere / "real.json", elsewhere / "real.json", true},
      {"relative link", "../elsewhere/relative.json", elsewhere / "relative.json", true},
      {"link to a link", folder() / "second-link", elsewhere / "real.json", true},
      {"dangling link", elsewhere / "missing.json", elsewhere / "missing.json", false},
  };
  fs::create_symlink(elsewhere / "real.json", folder() / "second-link");
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    fs::remove(file());
    fs::remove(r.target);
    if (r.targetExists) {
      std::ofstream(r.target, std::ios::binary) << settingsText("http://192.0.2.7");
      fs::permissions(r.target, fs::perms(0600));
    }
    fs::create_symlink(r.linkTo, file());
    saveConfig("http://192.0.2.8");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file())));
    EXPECT_EQ(fs::read_symlink(file()), r.linkTo);
    EXPECT_EQ(readPath(r.target), settingsText("http://192.0.2.8"));
    if (r.targetExists) {
      EXPECT_EQ(mode(r.target), fs::perms(0600));
    }
    EXPECT_EQ(loadConfig(), "http://192.0.2.8");
  }
  EXPECT_EQ(strayFiles({"second-link"}), std::vector<std::string>());
}

// Where the folder takes no new file but the file itself may be written, the
// save is the plain write; where neither, nothing changes.
TEST_F(settings_test, an_unwritable_data_folder_still_takes_a_writable_file) {
  saveConfig("http://192.0.2.7");
  fs::permissions(file(), fs::perms(0666));
  int status = inUnprivilegedChild(root, [&] {
    fs::permissions(folder(), fs::perms(0555));
    return saveConfig("http://192.0.2.8");  // written in place
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readFile(), settingsText("http://192.0.2.8"));
  EXPECT_EQ(mode(file()), fs::perms(0666));
  EXPECT_EQ(strayFiles(), std::vector<std::string>());

  fs::permissions(folder(), fs::perms(0755));
  fs::remove(file());
  status = inUnprivilegedChild(root, [&] {
    fs::permissions(folder(), fs::perms(0555));
    bool saved = saveConfig("http://192.0.2.9");  // nothing to write into, and no crash
    return !saved && !fs::exists(file());
  });
  EXPECT_EQ(status, 0);
  fs::permissions(folder(), fs::perms(0755));
}

TEST_F(settings_test, leftovers_of_ended_saves_are_removed_and_saves_in_progress_kept) {
  pid_t ended = fork();
  if (ended == 0) _exit(0);
  waitpid(ended, nullptr, 0);  // a process id that no longer runs
  const std::string ofEnded = temporaryFileName("config.json", ended, 7);
  const std::string ofRunning = temporaryFileName("config.json", getppid(), 7);
  const std::string unrelated = "notes.json.tmp";
  fs::create_directories(folder());
  for (const std::string& name : {ofEnded, ofRunning, unrelated, std::string("config.json.tmp")})
    std::ofstream(folder() / name) << "partial";
  saveConfig("http://192.0.2.7");
  EXPECT_EQ(loadConfig(), "http://192.0.2.7");
  EXPECT_EQ(strayFiles({ofRunning, unrelated}), std::vector<std::string>());
  EXPECT_EQ(readPath(folder() / ofRunning), "partial");
  EXPECT_EQ(readPath(folder() / unrelated), "partial");
}
