// The walk behind every listing: the folder tree below a workspace root read into one node per
// kept folder, each holding that folder's notes and other files in the order the system listed
// them and its subfolders in between. Folders are read by several threads at once, and a folder
// with many entries has their status read in batches by all of them. The same nodes serve a
// single listing (read once, flattened, dropped) and the listing cache of a watched root (kept,
// and read again folder by folder as changes arrive).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/tree.hpp"

namespace orvane::workspace::walk {

// A note as the walk found it. Its relative path ends in the name it is shown under; a note that
// is on disk (not a placeholder) has that name as its file name too.
struct Note {
  std::string rel_path;
  std::uint64_t modified_ms = 0;
  std::uint64_t size = 0;
  bool downloaded = true;
  bool link = false;  // reached through a link in its folder
};

struct File {
  std::string rel_path;
  std::uint64_t modified_ms = 0;
  std::uint64_t size = 0;
};

// What one folder holds, fixed once read: never changed afterwards, so the answers built from it
// may keep it while the folder is read again.
struct Contents {
  std::string rel;  // the folder's path below the root as listed ("" for the root)
  std::string sys;  // the same path as the system spells it, for opening its entries
  std::vector<Note> notes;
  std::vector<File> files;
  // Holds a link or an entry of unknown type: a change behind a link is not reported for this
  // folder, so a cache reads it again at every look-up.
  bool volatile_ = false;
};

// One kept folder of the tree. Its subfolders stand between its own records: `notes_before` of
// them come before a subfolder's records in the walk order (and `files_before` files).
struct Folder {
  std::shared_ptr<const Contents> contents;
  Folder* parent = nullptr;
  std::string name;  // as the system spells it ("" for the root)
  std::uint32_t depth = 0;
  std::uint32_t index = 0;  // among the parent's children
  std::uint32_t notes_before = 0;
  std::uint32_t files_before = 0;
  std::vector<std::unique_ptr<Folder>> children;
  // Set during a walk on a folder found to hold the cache marker, which the walk then takes out
  // of the tree.
  bool dirty = false;
};

// What a walk gathers besides the folders themselves.
enum class Want { Notes, Files, Folders, All };

// Reads the folders of the tasks given, several at once, and everything new below them. Given a
// confined tree, each folder is opened from the root with no link on the way and a linked file
// is followed only inside the root. All methods run on the calling thread, which takes part in
// the walk; they throw only on memory exhaustion.
class Walker {
 public:
  Walker(std::string root, Want want, const InsideTree* inside);

  // The whole tree below the root, read afresh.
  std::unique_ptr<Folder> read_all();

  // Reads again each folder in `folders` (each already part of a tree), each by a task of its
  // own: its contents are replaced, and its subfolders are kept where the same name is still a
  // kept folder (not read again unless listed themselves), read afresh where new, and dropped
  // where gone. The roots of the subtrees dropped go to `dropped`, and every
  // folder read (those found to hold the cache marker among them, which are dropped) to `read`.
  void reread(const std::vector<Folder*>& folders, std::vector<std::unique_ptr<Folder>>& dropped,
              std::vector<Folder*>& read);

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

// The number of threads a walk or a scan uses.
unsigned threads();

// Visits the kept tree in walk order: `folder(f)` for each folder below the root, before its
// contents, and `note(n)` / `file(f)` for the records, each with its folder's contents.
template <class OnFolder, class OnNote, class OnFile>
void in_walk_order(const Folder& folder, OnFolder&& on_folder, OnNote&& on_note, OnFile&& on_file) {
  const Contents& c = *folder.contents;
  std::size_t note = 0, file = 0;
  for (const auto& child : folder.children) {
    for (; note < child->notes_before; ++note) on_note(c, c.notes[note]);
    for (; file < child->files_before; ++file) on_file(c, c.files[file]);
    on_folder(*child);
    in_walk_order(*child, on_folder, on_note, on_file);
  }
  for (; note < c.notes.size(); ++note) on_note(c, c.notes[note]);
  for (; file < c.files.size(); ++file) on_file(c, c.files[file]);
}

// Whether the record at `a_index` of folder `a` comes before the one at `b_index` of folder `b`
// in the walk order, counted in notes (`notes`) or in files.
bool walks_before(const Folder* a, std::size_t a_index, const Folder* b, std::size_t b_index, bool notes);

}  // namespace orvane::workspace::walk
