/*
 * Checks the autostart entry on a real file system, with XDG_CONFIG_HOME pointed at a temporary
 * folder so that the user's own entries are not touched. The quoting is judged by its effect: GLib
 * reads the written entry back and splits its Exec line, and the resulting argv must equal the
 * original path plus the flag. The remaining tests cover switching on and off, a blocked folder
 * and the path of the running executable.
 */
#include "lib/services/autostart.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/temp_dir.hpp"

namespace orvane {
namespace {

namespace fs = std::filesystem;

class AutostartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = tmp_.path();
    // The space in the name runs the folder handling on a path that needs care too.
    config_ = root_ / "config home";
    const char* old = std::getenv("XDG_CONFIG_HOME");
    if (old) saved_ = old;
    // Kept apart from `saved_` so that a variable that was set but empty is restored as empty, not
    // removed.
    had_ = old != nullptr;
    setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
  }
  void TearDown() override {
    if (had_) {
      setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
  }

  testing_support::TempDir tmp_;
  fs::path root_, config_;
  std::string saved_;
  bool had_ = false;
};

std::string read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// What a desktop does with the entry: read Exec as a key-file string, expand the field codes
// (only "%%" occurs), then split it into argv with the Exec quoting rules.
std::vector<std::string> exec_argv(const std::string& entry_path) {
  GKeyFile* key_file = g_key_file_new();
  EXPECT_TRUE(g_key_file_load_from_file(key_file, entry_path.c_str(), G_KEY_FILE_NONE, nullptr));
  // Undoes the value's string escaping, the outer layer: four backslashes in the file come back as
  // two.
  gchar* exec = g_key_file_get_string(key_file, "Desktop Entry", "Exec", nullptr);
  std::string expanded;
  // When the entry cannot be read, `exec` is null; the empty string then fails to split, and the
  // empty argv fails the caller's comparison instead of crashing.
  for (const char* c = exec ? exec : ""; *c; ++c) {
    expanded.push_back(*c);
    // Skips the second sign of a pair, so "100%%" becomes "100%".
    if (c[0] == '%' && c[1] == '%') ++c;
  }
  std::vector<std::string> argv;
  gchar** parts = nullptr;
  if (g_shell_parse_argv(expanded.c_str(), nullptr, &parts, nullptr)) {
    for (gchar** p = parts; *p; ++p) argv.emplace_back(*p);
    g_strfreev(parts);
  }
  g_free(exec);
  g_key_file_free(key_file);
  return argv;
}

TEST_F(AutostartTest, EnableWritesTheEntryInTheConfigHomeAndDisableRemovesIt) {
  EXPECT_EQ(autostart_entry_path(), (config_ / "autostart" / ORVANE_PRODUCT_NAME ".desktop").string());
  EXPECT_FALSE(is_autostart_enabled());
  set_autostart(true, "/opt/orvane/bin/orvane");
  EXPECT_TRUE(is_autostart_enabled());
  std::string text = read(autostart_entry_path());
  EXPECT_NE(text.find("[Desktop Entry]\n"), std::string::npos);
  EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
  EXPECT_NE(text.find("\nExec=/opt/orvane/bin/orvane --autostart-hidden\n"), std::string::npos);
  // The temporary file must have been renamed away, not left beside the entry.
  EXPECT_FALSE(fs::exists(autostart_entry_path() + ".tmp"));

  set_autostart(true, "/opt/orvane/bin/orvane");  // again: still one entry
  EXPECT_TRUE(is_autostart_enabled());
  // The path plays no part in switching off, so an empty one will do.
  set_autostart(false, "");
  EXPECT_FALSE(is_autostart_enabled());
  set_autostart(false, "");  // nothing to remove is fine
  EXPECT_FALSE(is_autostart_enabled());
}

// The state comes from the file itself, so a change made outside the program counts at once.
TEST_F(AutostartTest, RemovingTheEntryByHandTurnsItOff) {
  set_autostart(true, "/usr/bin/orvane");
  fs::remove(autostart_entry_path());
  EXPECT_FALSE(is_autostart_enabled());
}

TEST_F(AutostartTest, ExecLineStartsTheExactExecutableWithTheHiddenFlag) {
  // Each path holds characters special to the shell quoting, the value escaping or the field
  // codes. `back\slash` is written with four backslashes, read from the key file with two and
  // split into one.
  const std::vector<std::string> paths = {
      "/usr/bin/orvane",         "/home/me/My Apps/orvane",     "/tmp/it's \"quoted\"/orvane",
      "/tmp/back\\slash/orvane", "/tmp/$HOME and `cmd`/orvane", "/tmp/100%/orvane",
      "/tmp/semi;colon=/orvane",
  };
  for (const auto& exe : paths) {
    SCOPED_TRACE(exe);
    set_autostart(true, exe);
    EXPECT_EQ(exec_argv(autostart_entry_path()), (std::vector<std::string>{exe, "--autostart-hidden"}));
  }
}

TEST_F(AutostartTest, AnUnwritableFolderReportsTheOsError) {
  fs::create_directories(config_);
  // A plain file in the folder's place makes creating the folder fail even for root, which
  // permission bits would not.
  std::ofstream(config_ / "autostart") << "a file where the folder should be";
  try {
    set_autostart(true, "/usr/bin/orvane");
    FAIL() << "expected an error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(" (os error "), std::string::npos) << e.what();
  }
  // The lookup passes through that plain file and gets ENOTDIR, which must read as off rather than
  // throw.
  EXPECT_FALSE(is_autostart_enabled());
}

TEST(CurrentExecutable, IsTheAbsolutePathOfThisProcess) {
  std::string exe = current_executable();
  EXPECT_TRUE(fs::path(exe).is_absolute());
  // Compares the files' identity, not the spelling of the paths.
  EXPECT_TRUE(fs::equivalent(exe, "/proc/self/exe"));
}

}  // namespace
}  // namespace orvane
