// The scrollback's cap, replays in pieces and the snapshot files on a real folder.
#include "terminal/scrollback.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "testing/files.hpp"
#include "testing/temp_dir.hpp"

namespace orvane::terminal {
namespace {

using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// 64 chunks of 4096 bytes make exactly the cap, 262144, and reaching it drops nothing. Of the 100
// pushed, chunks 36 to 99 stay, so the first byte is 'a' + 36 % 26, a 'k'. The 300000-byte chunk
// pushes out all the others and then itself.
TEST(Scrollback, KeepsWholeChunksUnderTheCap) {
  Scrollback s;
  for (int i = 0; i < 100; ++i) s.push(std::string(4096, static_cast<char>('a' + i % 26)));
  EXPECT_EQ(s.total(), 262144u);
  EXPECT_EQ(s.chunk_count(), 64u);
  EXPECT_EQ(s.joined().front(), static_cast<char>('a' + 36 % 26));
  s.push(std::string(300000, 'x'));
  EXPECT_EQ(s.total(), 0u);
  EXPECT_EQ(s.joined(), "");
}

TEST(Scrollback, AReplayInPiecesLosesOnlyItsOldestPiecesToNewOutput) {
  std::string replay;
  while (replay.size() < 262000) replay += "line \xE2\x82\xAC\r\n";  // "€" lands across piece borders
  // Each line is 10 bytes with the "€" at offsets 5 to 7. 4096 % 10 is 6, so a plain cut at 4096
  // would land inside the first piece's last "€".
  Scrollback s;
  s.push_pieces(replay);
  EXPECT_EQ(s.joined(), replay);
  for (auto piece : split_on_characters(replay, kReplayPiece)) {
    EXPECT_LE(piece.size(), kReplayPiece);
    // UTF-8 continuation bytes have the form 10xxxxxx, which is what the mask picks out.
    EXPECT_NE(static_cast<unsigned char>(piece.front()) & 0xC0, 0x80) << "a piece starts inside a character";
  }
  // 262000 + 1000 is 856 bytes over the cap. Dropping one piece of at most 4096 bytes leaves at
  // least 258904, while losing two full ones would fall below the 257000 asked for.
  s.push(std::string(1000, 'n'));
  const std::string kept = s.joined();
  EXPECT_GT(kept.size(), 257000u);
  EXPECT_TRUE(kept.ends_with(std::string(1000, 'n')));
  EXPECT_TRUE(replay.ends_with(kept.substr(0, kept.size() - 1000)));
}

TEST(Snapshots, PathsOnlyForPlainIds) {
  const std::filesystem::path data = "/data";
  EXPECT_EQ(snapshot_path(data, "Ab-9_z"), std::filesystem::path("/data/terminal-snapshots/Ab-9_z.ansi"));
  for (const char* id : {"", "a/b", "terminal://local/x", "a.b", "a b", "\xC3\xA9", "a:b"}) {
    EXPECT_FALSE(snapshot_path(data, id)) << id;
  }
}

TEST(Snapshots, StoredPrivatelyReadBackByTheirTailAndRemoved) {
  TempDir dir;
  const std::filesystem::path data = dir.path() + "/data";
  std::string big = "\xE2\x82\xAC" + std::string(299997, 'o');  // 300,000 bytes, a "€" at the start
  store_snapshot(data, "s1", big);
  const std::string file = dir.path() + "/data/terminal-snapshots/s1.ansi";
  struct stat folder, st;
  ASSERT_EQ(::stat((dir.path() + "/data/terminal-snapshots").c_str(), &folder), 0);
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(testing_support::lexists(file + ".tmp"));
  EXPECT_EQ(read_file(file), big);
  // The tail starts at byte 37856, far past the "€", so it comes back unchanged.
  EXPECT_EQ(read_replay(data, "s1"), big.substr(300000 - kScrollbackCap));

  // A tail cut through a character starts with replacements.
  store_snapshot(data, "s2", "\xE2\x82\xAC" + std::string(kScrollbackCap - 2, 'o'));
  // The file is 262145 bytes, one over the cap. The tail loses the first byte of the "€", and each
  // of the two continuation bytes left becomes its own U+FFFD.
  EXPECT_EQ(read_replay(data, "s2"), "\xEF\xBF\xBD\xEF\xBF\xBD" + std::string(kScrollbackCap - 2, 'o'));

  store_snapshot(data, "empty", "");
  EXPECT_TRUE(testing_support::lexists(dir.path() + "/data/terminal-snapshots/empty.ansi"));
  EXPECT_EQ(read_replay(data, "empty"), "");
  EXPECT_EQ(read_replay(data, "missing"), "");
  remove_snapshot(data, "s1");
  remove_snapshot(data, "missing");
  EXPECT_FALSE(testing_support::lexists(file));
}

}  // namespace
}  // namespace orvane::terminal
