// How the file service reaches the entries below a workspace root, and which links it follows on
// the way. The desktop follows every link: the user chose the folder and owns its links. The
// bridge grants a folder and nothing else, so its commands follow a link only while the path
// stays inside the root; an entry that only a link out of the root would reach reads as absent
// ("No such file or directory (os error 2)"). That check is made by the kernel at the moment of
// each open (openat2 with RESOLVE_BENEATH), or by a walk over open folders where the kernel has
// no openat2, so a link swapped in between two steps is never followed out.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::workspace {

enum class Links {
  Follow,      // every link, wherever it leads
  StayInside,  // a link only while the path it gives stays inside the root
};

// An open file descriptor, closed with its owner.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept;
  ~Fd();
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

// One entry's place for the *at() system calls: the folder that holds it and its name there. In
// a tree that follows every link the folder is the current one and the name a whole path.
struct Place {
  int dir = AT_FDCWD;
  std::string name;
  std::shared_ptr<const Fd> held;  // keeps `dir` open when the place holds it

  // Another entry of the same folder.
  Place beside(std::string_view other) const;
  // The folder itself, opened to read its entries; throws OsError.
  Fd open_folder() const;
};

// The entries below one root. Relative paths given to it have passed `resolve` (no absolute
// path, no ".." component). Every method throws OsError for a failed system call.
class Tree {
 public:
  virtual ~Tree() = default;

  // `rel` opened with `flags` (O_CLOEXEC is added), links followed as the tree allows.
  virtual Fd open(std::string_view rel, int flags) const = 0;
  // The entry's status after following links as the tree allows; none when it cannot be examined.
  virtual std::optional<struct stat> stat(std::string_view rel) const = 0;
  // The place of the entry `rel` names (which must not be the root), its own name not followed;
  // with `make_parents`, the missing folders above it are created first (mode 0o777).
  virtual Place place(std::string_view rel, bool make_parents = false) const = 0;
  // Creates the folder `rel` and every missing ancestor; a folder already there is no error.
  virtual void create_folders(std::string_view rel) const = 0;

  bool exists(std::string_view rel) const { return stat(rel).has_value(); }
  bool is_directory(std::string_view rel) const;
};

// The tree of `root` under `links`. A confined tree opens the root folder at once (throws
// OsError when it cannot).
std::unique_ptr<Tree> make_tree(const std::string& root, Links links);

// The confined tree, also used by the listing walk.
class InsideTree final : public Tree {
 public:
  explicit InsideTree(std::string root);

  Fd open(std::string_view rel, int flags) const override;
  std::optional<struct stat> stat(std::string_view rel) const override;
  Place place(std::string_view rel, bool make_parents = false) const override;
  void create_folders(std::string_view rel) const override;

  // `rel` opened with `flags` only when no component on the way is a link (a folder the walk
  // entered has been swapped for a link, say); throws OsError.
  Fd open_without_links(std::string_view rel, int flags) const;
  int root_fd() const { return root_.get(); }

 private:
  Fd open_beneath(std::string_view rel, int flags, bool follow_last) const;
  Fd walk_beneath(std::string_view rel, int flags, bool follow_last) const;

  std::string path_;
  Fd root_;
  mutable std::optional<std::string> canonical_;  // of the root, found when an absolute link is met
};

namespace testing {
// Makes the confined tree use its own walk, as on a kernel without openat2 (false: the default).
void set_walk_without_openat2(bool on);
}  // namespace testing

}  // namespace orvane::workspace
