// Scanning and listing of a workspace folder: every note (with or without its text), every
// other file, every folder. A listing is either walked afresh (several folders at a time, see
// walk.hpp) or taken from the listing cache of a watched root (listing_cache.hpp); either way
// it applies the walk rules: the ignored folder names, folders marked by a "CACHEDIR.TAG" file,
// and (for files) the junk names. The same rules decide which changes the folder watcher
// reports. The answers are built as JSON values, or streamed as their JSON text, the scan's
// note texts read only as the stream is read.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "lib/dispatcher.hpp"
#include "workspace/naming.hpp"
#include "workspace/tree.hpp"
#include "workspace/walk.hpp"

namespace orvane::workspace {

// One of the fixed folder names that every walk skips with everything below it.
bool is_ignored_dir_name(std::string_view name);

// ".DS_Store", "Thumbs.db", "desktop.ini", "~$..." and ".~lock....#".
bool is_junk_file(std::string_view name);

// Whether the folder `path` holds a regular file "CACHEDIR.TAG" (a link to one counts).
bool has_cache_marker(const std::string& path);

// A folder entry of the walk is entered unless its name is ignored or it holds the cache marker.
bool keep_walk_dir(const std::string& path, std::string_view name);

struct NoteRecord {
  std::string rel_path;
  std::string name;
  std::uint64_t modified_ms = 0;
  bool downloaded = true;
  std::string text;  // workspace_scan only
};

struct FileRecord {
  std::string rel_path;
  std::uint64_t modified_ms = 0;
  std::uint64_t size = 0;
};

// "workspace root is not a directory: <root>" unless `root` is a folder (links followed).
void check_workspace_root(const std::string& root);

// The walks never enter a link to a folder; a link to a file is listed as the file it leads to,
// under `Links::StayInside` only when that lies inside the root.

// The notes below `root`, newest first (ties in walk order); with their texts when `with_text`.
std::vector<NoteRecord> list_notes(const std::string& root, bool with_text, Links links = Links::Follow);
// The other files below `root`, newest first; the temporary files of unfinished writes are left
// out.
std::vector<FileRecord> list_files(const std::string& root, Links links = Links::Follow);
// The folders below `root`, in walk order (pre-order).
std::vector<std::string> list_folders(const std::string& root, Links links = Links::Follow);

// The answers of the four commands.
nlohmann::json notes_json(std::vector<NoteRecord> notes, bool with_text);
nlohmann::json files_json(std::vector<FileRecord> files);
nlohmann::json folders_json(std::vector<std::string> folders);

// What one listing holds, in answer order: the notes and files newest first (ties in walk
// order), the folders in walk order; only the kinds asked for are filled. It keeps alive the
// folder contents its entries point into, and is never changed once made.
struct Listed {
  template <class Record>
  struct Ref {
    const Record* record;
    const walk::Contents* folder;
  };
  std::vector<Ref<walk::Note>> notes;
  std::vector<Ref<walk::File>> files;
  std::vector<const std::string*> folders;
  std::vector<std::shared_ptr<const walk::Contents>> keep;
  std::shared_ptr<const void> held;  // whatever else keeps the contents alive
};

enum class ListKind { Notes, Files, Folders };

// The listing of one kind below `root`, walked afresh; throws the not-a-directory error.
std::shared_ptr<const Listed> walk_listing(const std::string& root, ListKind kind, Links links);

// The records of a listing, for the answers built as values; the notes with their texts read
// now when `with_text`.
std::vector<NoteRecord> note_records(const Listed& listed, bool with_text, const std::string& root, Links links);
std::vector<FileRecord> file_records(const Listed& listed);
std::vector<std::string> folder_records(const Listed& listed);

// Reads the texts of a listing's notes as the scan does (under the same link rule): the whole
// text, or false (and `text` empty) when it is not downloaded or not readable as UTF-8.
class NoteTexts {
 public:
  NoteTexts(std::string root, Links links);
  ~NoteTexts();
  NoteTexts(const NoteTexts&) = delete;
  NoteTexts& operator=(const NoteTexts&) = delete;
  bool read(const Listed::Ref<walk::Note>& note, std::string& text) const;

 private:
  struct Source;
  std::unique_ptr<Source> source_;
};

// The streamed answers: the text of notes_json / files_json / folders_json of the listing. A
// scan's stream reads the note texts below `root` as it is read, a few notes ahead on several
// threads, holding at once no more than a fixed budget of text beside the largest note; with
// `test`, only the notes whose text passes it.
std::unique_ptr<AnswerStream> list_stream(std::shared_ptr<const Listed> listed, ListKind kind);
std::unique_ptr<AnswerStream> scan_stream(std::shared_ptr<const Listed> listed, std::string root, Links links,
                                          std::shared_ptr<const NameTest> test = nullptr);

}  // namespace orvane::workspace
