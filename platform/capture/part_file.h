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
