// Files that appear whole or not at all are written under a temporary name beside their
// target and renamed. The temporary file is always a new one: made exclusively, under a
// name nobody can guess, never through a link planted at that name.
#pragma once

#include <string>

namespace platform {

// Creates "TARGET.XXXXXXXX.part" (random letters) in the target's folder for writing, with
// the permissions any new file gets (0666 less the umask). Returns its descriptor and sets
// `part_path`; -1 with errno set when it cannot be made.
int CreatePartFile(const std::string& target, std::string& part_path);

}  // namespace platform

namespace platform {

// A file that appears at its name whole or not at all: written to a part file beside it,
// put in place by commit(), removed when destroyed uncommitted. Only a missing name or a
// regular file is replaced: a directory, a device, a FIFO or a link at the name is refused
// at once, so nothing is written through it.
class WholeFile {
 public:
  // Throws std::runtime_error "cannot write PATH: REASON".
  explicit WholeFile(std::string path);
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;
  ~WholeFile();

  const std::string& path() const { return path_; }
  int fd() const { return fd_; }
  // Closes the part file and renames it to the path. Throws std::runtime_error with the
  // reason; the part file is then gone.
  void commit();

 private:
  void discard();

  std::string path_;
  std::string part_path_;
  int fd_ = -1;
};

// Throws std::runtime_error "cannot write PATH: REASON" unless `path` is missing or a
// regular file, the only things that a whole file replaces.
void CheckReplaceable(const std::string& path);

}  // namespace platform
