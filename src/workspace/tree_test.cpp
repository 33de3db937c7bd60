// The file service under each link rule, on a real folder with links that stay inside the root
// and links that lead out of it; the confined rule both with openat2 and with its own walk.
#include <algorithm>
#include <functional>
#include <map>

#include "workspace/atomic_write.hpp"
#include "workspace/base64.hpp"
#include "workspace/files.hpp"
#include "workspace/listing.hpp"
#include "workspace/os_error.hpp"
#include "workspace/paths.hpp"
#include "workspace/test_support.hpp"
#include "workspace/tree.hpp"

using namespace orvane;
using namespace orvane::testing_support;
using workspace::Links;

namespace {

// The tests compare whole messages, so a link out of the root has to fail with exactly the text a
// missing entry gives.
const std::string kAbsent = workspace::os_error_text(ENOENT);

// The message a call fails with, or "" when it succeeds.
std::string failure(const std::function<void()>& call) {
  try {
    call();
    return "";
  } catch (const std::exception& e) {
    return e.what();
  }
}

// Every file below `folder` with its content, links as their targets.
std::map<std::string, std::string> snapshot(const std::string& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string rel = e.path().lexically_relative(folder).string();
    // Links are tested first because is_regular_file() follows them: a link to a file would
    // otherwise be recorded by the content of its target. The iterator does not enter linked
    // folders by default, so a link cycle cannot trap it.
    if (e.is_symlink())
      out[rel] = "-> " + std::filesystem::read_symlink(e.path()).string();
    else if (e.is_regular_file())
      out[rel] = read_file(e.path().string());
    else
      out[rel] = "/";
  }
  return out;
}

// Parameter: whether the confined tree walks by itself, as on a kernel without openat2.
class LinkRules : public ::testing::TestWithParam<bool> {
 protected:
  LinkRules() {
    workspace::testing::set_walk_without_openat2(GetParam());
    root = tmp.path() + "/ws";
    outside = tmp.path() + "/outside";
    // The root does not exist yet, hence weakly_canonical, which resolves the part that does and
    // appends the rest. The walk compares an absolute link with the root's canonical path as text,
    // so in_abs counts as inside only when its target is spelled that way.
    const std::string real_root = std::filesystem::weakly_canonical(root).string();
    write_file(root + "/inner.md", "inner");
    write_file(root + "/sub/deep.md", "deep");
    write_file(root + "/sub/p.png", "png inside");
    write_file(outside + "/secret.md", "outside secret");
    write_file(outside + "/photo.png", "png outside");
    write_file(tmp.path() + "/ws2/secret.md", "beside the root");
    // Relative targets start from the folder holding the link: sub/up gives the root, while
    // sub/esc climbs from sub to ws, then to the temporary folder, and enters outside. For
    // beside.md the root's text matches but the next character is "2" rather than "/", so the
    // prefix test in walk_beneath must refuse it.
    const std::pair<std::string, std::string> links[] = {
        {"in_rel", "sub"},
        {"in_abs", real_root + "/sub"},
        {"in_file.md", "sub/deep.md"},
        {"in_pic.png", "sub/p.png"},
        {"sub/up", ".."},
        {"out_dir", std::filesystem::weakly_canonical(outside).string()},
        {"out_rel", "../outside"},
        {"sub/esc", "../../outside"},
        {"out_file.md", "../outside/secret.md"},
        {"out_pic.png", "../outside/photo.png"},
        {"beside.md", real_root + "2/secret.md"},  // shares the root's text as a prefix
        {"loop", "loop"},
    };
    // EXPECT rather than ASSERT, because a fatal assertion returns from its function and cannot be
    // used in a constructor.
    for (const auto& [at, target] : links) EXPECT_EQ(::symlink(target.c_str(), (root + "/" + at).c_str()), 0) << at;
  }
  // The switch is global to the process, so leaving it on would push later tests in the same
  // binary onto the walk.
  ~LinkRules() override { workspace::testing::set_walk_without_openat2(false); }

  // Gives either the note's text or the error message, so that one table can expect both.
  std::string read(const std::string& rel, Links links) {
    std::string text;
    std::string error = failure([&] { text = workspace::note_read(root, rel, links)["markdown"]; });
    return error.empty() ? text : error;
  }

  TempDir tmp;
  std::string root, outside;
};

// On a kernel without openat2 the "Openat2" run passes through the walk as well, since
// open_beneath falls back on ENOSYS.
INSTANTIATE_TEST_SUITE_P(Resolvers, LinkRules, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "OwnWalk" : "Openat2"; });

// Absolute links reach the walk in both runs: RESOLVE_BENEATH answers EXDEV for them, and
// open_beneath then lets walk_beneath decide. For in_abs it strips the canonical root, leaving
// "/sub", and goes on from the root folder. The loop is the one failure that is not ENOENT: the
// walk gives up with ELOOP when it meets link number 41.
TEST_P(LinkRules, InsideTheGrantALinkThatLeadsOutReadsAsAbsent) {
  const std::pair<const char*, std::string> cases[] = {
      {"inner.md", "inner"},
      {"in_rel/deep.md", "deep"},
      {"in_abs/deep.md", "deep"},
      {"in_file.md", "deep"},
      {"sub/up/inner.md", "inner"},
      {"sub/up/sub/up/in_rel/deep.md", "deep"},
      {"out_dir/secret.md", kAbsent},
      {"out_rel/secret.md", kAbsent},
      {"sub/esc/secret.md", kAbsent},
      {"out_file.md", kAbsent},
      {"beside.md", kAbsent},
      {"sub/up/out_file.md", kAbsent},
      {"loop", workspace::os_error_text(ELOOP)},
  };
  for (const auto& [rel, expected] : cases) EXPECT_EQ(read(rel, Links::StayInside), expected) << rel;
  EXPECT_EQ(failure([&] { workspace::file_read(root, "out_pic.png", Links::StayInside); }), kAbsent);
  EXPECT_EQ(workspace::file_read(root, "in_pic.png", Links::StayInside), workspace::base64_encode("png inside"));
  // The desktop follows every link.
  EXPECT_EQ(read("out_dir/secret.md", Links::Follow), "outside secret");
  // Shows that the link itself works, so its absence above comes from the rule and not from a
  // broken target.
  EXPECT_EQ(read("beside.md", Links::Follow), "beside the root");
}

TEST_P(LinkRules, WritesDeletesAndMovesThroughALinkThatLeadsOutChangeNothingOutside) {
  // Taken before any case runs; comparing whole maps later catches an added, removed or altered
  // entry alike.
  const auto before = snapshot(outside);
  const auto in = Links::StayInside;
  // The cases share one fixture and run in order, so each relies on the earlier ones having
  // changed nothing. A delete succeeds because its target reads as absent, and the folder calls
  // see no directory behind the link.
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[&] { workspace::note_write(root, "out_dir/new.md", "x", "{}", in); }, kAbsent},
      {[&] { workspace::note_create(root, "sub/esc/new.md", "x", "{}", in); }, kAbsent},
      {[&] { workspace::file_write(root, "out_rel/new.bin", "AAEC", in); }, kAbsent},
      {[&] { workspace::folder_create(root, "out_dir/new", in); }, kAbsent},
      {[&] { workspace::note_delete(root, "out_dir/secret.md", in); }, ""},  // nothing there to delete
      {[&] { workspace::file_delete(root, "out_rel/photo.png", in); }, ""},
      {[&] { workspace::file_delete(root, "out_file.md", in); }, ""},
      {[&] { workspace::note_rename(root, "out_dir/secret.md", "stolen.md", in); }, kAbsent},
      {[&] { workspace::note_rename(root, "inner.md", "out_dir/planted.md", in); }, kAbsent},
      {[&] { workspace::file_rename(root, "sub/esc/photo.png", "stolen.png", in); }, kAbsent},
      {[&] { workspace::folder_rename(root, "out_dir", "moved", in); }, "not a directory: out_dir"},
      {[&] { workspace::folder_delete(root, "out_rel", in); }, "not a directory: out_rel"},
      {[&] { workspace::folder_delete(root, "sub/esc", in); }, "not a directory: sub/esc"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(failure(cases[i].first), cases[i].second) << "case " << i;
  EXPECT_EQ(snapshot(outside), before);
  EXPECT_EQ(read_file(root + "/inner.md"), "inner");
  // The file_delete on out_file.md must leave the link in place too, not just the file it points
  // to.
  EXPECT_EQ(std::filesystem::read_symlink(root + "/out_file.md"), "../outside/secret.md");
  EXPECT_FALSE(lexists(root + "/stolen.md"));

  // Inside links still work for every kind of change.
  workspace::note_write(root, "in_rel/new.md", "n", "{}", in);
  EXPECT_EQ(read_file(root + "/sub/new.md"), "n");
  // Both ends pass through links: in_abs/new.md is sub/new.md, and sub/up/moved.md lands in the
  // root.
  workspace::note_rename(root, "in_abs/new.md", "sub/up/moved.md", in);
  EXPECT_EQ(read_file(root + "/moved.md"), "n");
  // The "{}" given to note_write is stored beside the note and has to move with it.
  EXPECT_EQ(read_file(root + "/.moved.md.orv.json"), "{}");
  workspace::folder_create(root, "in_rel/made/deeper", in);
  EXPECT_TRUE(workspace::is_directory(root + "/sub/made/deeper"));
  workspace::note_delete(root, "moved.md", in);
  EXPECT_FALSE(lexists(root + "/moved.md"));

  // The desktop writes wherever its links lead.
  workspace::note_write(root, "out_dir/new.md", "x", "{}", Links::Follow);
  // This write does change the outside folder, so it must stay after the snapshot comparison.
  EXPECT_EQ(read_file(outside + "/new.md"), "x");
}

TEST_P(LinkRules, ListingsAndScansLeaveOutLinksThatLeadOut) {
  // Sorted because these checks are about which entries appear, not their order.
  auto rels = [](const auto& records) {
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(r.rel_path);
    std::sort(out.begin(), out.end());
    return out;
  };
  // A link to a file is listed under its own name, but a linked folder is not entered: deep.md
  // appears as sub/deep.md and not again below in_rel or in_abs.
  auto scan = workspace::list_notes(root, true, Links::StayInside);
  EXPECT_EQ(rels(scan), (std::vector<std::string>{"in_file.md", "inner.md", "sub/deep.md"}));
  for (const auto& note : scan) EXPECT_NE(note.text, "outside secret");
  EXPECT_EQ(rels(workspace::list_files(root, Links::StayInside)),
            (std::vector<std::string>{"in_pic.png", "sub/p.png"}));
  // Links to folders are left out even when they stay inside, which leaves sub alone.
  EXPECT_EQ(workspace::list_folders(root, Links::StayInside), std::vector<std::string>{"sub"});
  // The desktop lists what its links lead to.
  EXPECT_EQ(rels(workspace::list_notes(root, true, Links::Follow)),
            (std::vector<std::string>{"beside.md", "in_file.md", "inner.md", "out_file.md", "sub/deep.md"}));
}

TEST_P(LinkRules, AFolderSwappedForALinkAfterTheCheckIsNotFollowed) {
  workspace::InsideTree tree(root);
  // The place keeps an open descriptor of sub and the bare name "new.md", so later steps no longer
  // depend on the path to that folder.
  const workspace::Place place = tree.place("sub/new.md");
  // Between the check and the write, the folder is moved away and a link out put in its place.
  std::filesystem::rename(root + "/sub", root + "/moved");
  // Fatal, because without the link in place the checks below would prove nothing.
  ASSERT_EQ(::symlink(outside.c_str(), (root + "/sub").c_str()), 0);
  workspace::replace_at(place, "written");
  // The descriptor still refers to the same folder after its rename, so the write arrives under
  // its new name, moved.
  EXPECT_EQ(read_file(root + "/moved/new.md"), "written");
  EXPECT_FALSE(lexists(outside + "/new.md"));
  // A listing reopening the folder from the root refuses the link: it is no folder.
  EXPECT_EQ(failure([&] { tree.open_without_links("sub", O_RDONLY | O_DIRECTORY); }),
            workspace::os_error_text(ENOTDIR));
}

}  // namespace
