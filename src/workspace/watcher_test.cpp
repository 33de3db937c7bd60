
#include <atomic>
#include <thread>

#include "workspace/test_support.hpp"
#include "workspace/watcher.hpp"
#include "workspace/watcher_state.hpp"

using namespace orvane;
using namespace orvane::testing_support;

namespace {

constexpr auto kQuiet = 300ms;  // inotify reports within microseconds: silence this long means none

class WatcherTest : public WorkspaceTest {
 protected:
  // Lets the events of the previous change arrive before the next change is judged.
  static void settle() { std::this_thread::sleep_for(50ms); }
  void watch(const std::string& r) { EXPECT_EQ(ok("workspace_watch", json{{"root", r}}), nullptr); }

  // Runs `change` and tells whether it brought at least one "workspace://changed".
  bool emits(const std::function<void()>& change, std::chrono::milliseconds patience = 5s) {
    settle();
    std::size_t before = events.count();
    change();
    return events.wait_beyond(before, patience);
  }
  bool quiet(const std::function<void()>& change) {
    settle();
    std::size_t before = events.count();
    change();
    return !events.wait_beyond(before, kQuiet);
  }
};

TEST(Relevance, JudgesEachPathByTheWalkRules) {
  TempDir tmp;
  const std::string root = tmp.path() + "/ws";
  write_file(root + "/cache/CACHEDIR.TAG", "");
  const std::vector<std::pair<std::string, bool>> cases = {
      {root + "/notes/a.md", true},
      {root + "/.git/objects/ab", false},
      {root + "/node_modules/pkg", false},
      {root + "/node_modules", true},  // the ignored folder itself, as the last component
      {root + "/x/.DS_Store", false},
      {root + "/~$plan.docx", false},
      {root + "/.a.md.orv.json", true},
      {root + "/.a.md.icloud", true},
      {root + "/notes/a.md.0123456789abcdef.tmp", false},  // the temporary file of a write
      {root + "/notes/a.md.0123456789ABCDEF.tmp", true},
      {root + "/a.md.tmp", true},
      {root + "/cache/y.md", false},
      {root + "/CACHEDIR.TAG", true},         // the marker is tested only on folders below the root
      {root + "/cache/CACHEDIR.TAG", false},  // ... and above the last component, on disk, now
      {root + "/cache", true},
      {root, true},
      {root + "/", true},
      {tmp.path() + "/elsewhere/x.md", true},  // not under the root
      {tmp.path() + "/wsx/a.md", true},
  };
  for (const auto& [path, relevant] : cases) EXPECT_EQ(workspace::path_is_relevant(root, path), relevant) << path;
  EXPECT_TRUE(workspace::change_is_relevant(root, {}));
  EXPECT_TRUE(workspace::change_is_relevant(root, {root + "/.git/x", root + "/a.md"}));
  EXPECT_FALSE(workspace::change_is_relevant(root, {root + "/.git/x", root + "/n/.DS_Store"}));
}

TEST_F(WatcherTest, ReportsRelevantChangesOnly) {
  write_file(at("notes/a.md"), "a");
  write_file(at("node_modules/pkg/index.js"), "x");
  write_file(at(".git/objects/o"), "x");
  write_file(at("cache/CACHEDIR.TAG"), "");
  write_file(at("cache/deep/f.txt"), "x");
  watch(root);

  EXPECT_TRUE(emits([&] { write_file(at("notes/a.md"), "changed"); }));
  auto last = events.events().back();
  EXPECT_EQ(last.name, "workspace://changed");
  EXPECT_EQ(last.payload, (json{{"root", root}}));

  EXPECT_TRUE(quiet([&] { write_file(at("node_modules/pkg/index.js"), "y"); }));
  EXPECT_TRUE(quiet([&] { write_file(at(".git/objects/o2"), "y"); }));
  EXPECT_TRUE(quiet([&] { write_file(at("cache/deep/f.txt"), "y"); }));
  EXPECT_TRUE(quiet([&] { write_file(at("notes/.DS_Store"), "y"); }));

  // A folder made now is watched, and so is everything made in it later.
  EXPECT_TRUE(emits([&] { std::filesystem::create_directory(at("fresh")); }));
  EXPECT_TRUE(emits([&] { write_file(at("fresh/x.md"), "x"); }));
  EXPECT_TRUE(emits([&] { std::filesystem::create_directories(at("fresh/a/b")); }));
  EXPECT_TRUE(emits([&] { write_file(at("fresh/a/b/y.md"), "y"); }));
  // Moved, it goes on reporting under its new place.
  EXPECT_TRUE(emits([&] { std::filesystem::rename(at("fresh"), at("notes/moved")); }));
  EXPECT_TRUE(emits([&] { write_file(at("notes/moved/a/b/z.md"), "z"); }));
  // Renamed to an ignored name, it goes silent; back to a plain name, it reports again.
  EXPECT_TRUE(emits([&] { std::filesystem::rename(at("notes/moved"), at("notes/node_modules")); }));
  EXPECT_TRUE(quiet([&] { write_file(at("notes/node_modules/a/q.md"), "q"); }));
  EXPECT_TRUE(emits([&] { std::filesystem::rename(at("notes/node_modules"), at("notes/back")); }));
  EXPECT_TRUE(emits([&] { write_file(at("notes/back/a/b/w.md"), "w"); }));
  // Removing the cache marker makes the folder's content count again.
  EXPECT_TRUE(emits([&] { std::filesystem::remove(at("cache/CACHEDIR.TAG")); }));
  EXPECT_TRUE(emits([&] { write_file(at("cache/deep/f.txt"), "z"); }));
  EXPECT_TRUE(emits([&] { std::filesystem::remove(at("notes/a.md")); }));
  EXPECT_TRUE(emits([&] { std::filesystem::remove_all(at("notes/back")); }));
}

TEST_F(WatcherTest, OneWatcherPerFolderAndUnwatchStopsIt) {
  watch(root);
  watch(root + "/");
  {
    auto& state = states.get<WatcherState>();
    std::lock_guard lock(state.mutex);
    EXPECT_EQ(state.watchers.size(), 1u);
  }
  EXPECT_TRUE(emits([&] { write_file(at("a.md"), "a"); }));
  std::this_thread::sleep_for(50ms);  // let a second event of the write, if any, arrive
  for (const auto& e : events.events()) EXPECT_EQ(e.payload, (json{{"root", root + "/"}}));

  EXPECT_EQ(ok("workspace_unwatch", json{{"root", root + "/./"}}), nullptr);
  EXPECT_TRUE(quiet([&] { write_file(at("b.md"), "b"); }));
  EXPECT_EQ(ok("workspace_unwatch", json{{"root", tmp.path() + "/never-watched"}}), nullptr);
  EXPECT_EQ(error("workspace_watch", json{{"root", root + "/b.md"}}),
            "workspace root is not a directory: " + root + "/b.md");
}

TEST_F(WatcherTest, TheFirstWatchOfARootRemovesTheTemporaryFilesOfKilledWrites) {
  const long hour_ago = ::time(nullptr) - 3600;
  // What writes killed before their rename left, long ago: they go.
  const std::vector<std::string> leftovers = {"plan.md.0123456789abcdef.tmp", "a/b/.n.md.orv.json.00000000000000aa.tmp",
                                              ".orvane/comments.json.0000000000000001.tmp"};
  // What only looks like it, or may still be a write in progress, or is not ours to judge: it stays.
  const std::vector<std::string> kept = {"fresh.md.fedcba9876543210.tmp",  // five minutes old
                                         "plan.md.backup.tmp", "plan.md.0123456789ABCDEF.tmp",
                                         "node_modules/x.js.0123456789abcdef.tmp"};
  for (const auto& rel : leftovers) write_file(at(rel), "half");
  for (const auto& rel : kept) write_file(at(rel), "half");
  for (const auto& rel : leftovers) set_mtime(at(rel), hour_ago);
  for (const auto& rel : kept) set_mtime(at(rel), rel.starts_with("fresh") ? ::time(nullptr) - 300 : hour_ago);
  // Links are neither removed nor followed: one at such a name, one to a folder holding such a name.
  const std::string outside = tmp.path() + "/outside";
  write_file(outside + "/o.md.0123456789abcdef.tmp", "not the workspace's");
  set_mtime(outside + "/o.md.0123456789abcdef.tmp", hour_ago);
  ASSERT_EQ(::symlink((outside + "/o.md.0123456789abcdef.tmp").c_str(), at("link.md.0123456789abcdef.tmp").c_str()), 0);
  set_mtime(at("link.md.0123456789abcdef.tmp"), hour_ago);
  ASSERT_EQ(::symlink(outside.c_str(), at("linked").c_str()), 0);
  // A folder of that name is no temporary file.
  std::filesystem::create_directories(at("d.0123456789abcdef.tmp"));
  set_mtime(at("d.0123456789abcdef.tmp"), hour_ago);
  // Another user's file is not ours to remove (shown when the tests run as root).
  if (::geteuid() == 0) {
    write_file(at("theirs.md.0123456789abcdef.tmp"), "half");
    ASSERT_EQ(::chown(at("theirs.md.0123456789abcdef.tmp").c_str(), 65534, 65534), 0);
    set_mtime(at("theirs.md.0123456789abcdef.tmp"), hour_ago);
  }

  watch(root);
  for (const auto& rel : leftovers) EXPECT_FALSE(lexists(at(rel))) << rel;
  for (const auto& rel : kept) EXPECT_EQ(read_file(at(rel)), "half") << rel;
  EXPECT_TRUE(lexists(at("link.md.0123456789abcdef.tmp")));
  EXPECT_EQ(read_file(outside + "/o.md.0123456789abcdef.tmp"), "not the workspace's");
  EXPECT_TRUE(std::filesystem::is_directory(at("d.0123456789abcdef.tmp")));
  if (::geteuid() == 0) {
    EXPECT_TRUE(lexists(at("theirs.md.0123456789abcdef.tmp")));
  }
}

TEST(FolderWatcherPaths, PathsAreBuiltFromTheRootAsPassed) {
  TempDir tmp;
  const std::string real = tmp.path() + "/real";
  std::filesystem::create_directories(real + "/d/e");
  ::symlink(real.c_str(), (tmp.path() + "/alias").c_str());
  const std::string root = tmp.path() + "/alias";
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<std::string> seen;
  FolderWatcher watcher(root, [&](const std::vector<std::string>& paths) {
    std::lock_guard lock(mutex);
    seen.insert(seen.end(), paths.begin(), paths.end());
    cv.notify_all();
  });
  auto wait_for = [&](const std::string& path) {
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, 5s, [&] { return std::find(seen.begin(), seen.end(), path) != seen.end(); });
  };
  write_file(real + "/d/e/n.md", "x");
  EXPECT_TRUE(wait_for(root + "/d/e/n.md"));
  std::filesystem::rename(real + "/d", real + "/moved");
  EXPECT_TRUE(wait_for(root + "/moved"));
  write_file(real + "/moved/e/m.md", "x");
  EXPECT_TRUE(wait_for(root + "/moved/e/m.md"));
}

TEST(FolderWatcherPaths, AnOverflowedQueueCountsAsAChange) {
  TempDir tmp;
  const std::string root = tmp.path();
  write_file(root + "/a", "");
  write_file(root + "/b", "");
  std::mutex mutex;
  std::condition_variable cv;
  bool hold = true;
  std::vector<std::vector<std::string>> deliveries;
  FolderWatcher watcher(root, [&](const std::vector<std::string>& paths) {
    std::unique_lock lock(mutex);
    deliveries.push_back(paths);
    cv.notify_all();
    cv.wait(lock, [&] { return !hold; });  // the first delivery blocks the thread meanwhile
  });
  write_file(root + "/a", "1");
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(cv.wait_for(lock, 5s, [&] { return !deliveries.empty(); }));
  }
  // Far more events than the kernel queues while the thread is held (alternating, so none merge).
  for (int i = 0; i < 40000; ++i) set_mtime(root + (i % 2 ? "/a" : "/b"), 1000 + i);
  {
    std::lock_guard lock(mutex);
    hold = false;
    cv.notify_all();
  }
  std::unique_lock lock(mutex);
  EXPECT_TRUE(cv.wait_for(lock, 5s, [&] {
    return std::any_of(deliveries.begin(), deliveries.end(), [](const auto& d) { return d.empty(); });
  }));
}

TEST(FolderWatcherPaths, ARootThatCannotBeWatchedIsRefused) {
  EXPECT_THROW(
      {
        try {
          FolderWatcher watcher("/nonexistent/orvane", [](const std::vector<std::string>&) {});
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "cannot watch /nonexistent/orvane: No such file or directory (os error 2)");
          throw;
        }
      },
      std::runtime_error);
}

}  // namespace
