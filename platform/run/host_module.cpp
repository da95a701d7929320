/*
 * Finds a shared module in a fixed list of folders and returns the address of one symbol in it.
 * LoadHostModule works out the folders of the running executable and of this code's own binary,
 * ModuleCandidates turns them into paths, and the first existing path is the only one opened. A
 * failure returns null with a sentence in `why_not`, which success leaves untouched.
 */
#include "platform/run/host_module.h"

#include <climits>

#include <dlfcn.h>
#include <unistd.h>

namespace platform {

namespace {

std::string ExecutableDir() {
  char path[PATH_MAX];
  // readlink writes no terminating zero, so the string below is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string exe(path, static_cast<std::size_t>(n));
  const std::size_t slash = exe.rfind('/');
  return slash == std::string::npos ? "." : exe.substr(0, slash);
}

// The folder of the file that holds this code: the shared library of the front ends, or
// the executable it is linked into.
std::string FrontLibraryDir() {
  static const int anchor = 0;
  // dladdr maps this object's address back to the binary that contains it.
  Dl_info info{};
  if (dladdr(&anchor, &info) == 0 || !info.dli_fname) return ExecutableDir();
  const std::string file = info.dli_fname;
  const std::size_t slash = file.rfind('/');
  return slash == std::string::npos ? "." : file.substr(0, slash);
}

}  // namespace

std::vector<std::string> ModuleCandidates(const std::string& file, const std::string& executable_dir,
                                          const std::string& library_dir) {
  return {executable_dir + "/" + file,
          executable_dir + "/" + LUMARC_MODULE_DIR + "/" + file,
          library_dir + "/lumarc/" + file,
          std::string(LUMARC_MODULE_BUILT) + "/" + file,
          std::string(LUMARC_MODULE_INSTALLED) + "/" + file};
}

void* LoadHostModule(const std::string& file, const char* symbol, const std::string& what, std::string& why_not) {
  std::string tried;
  for (const std::string& path : ModuleCandidates(file, ExecutableDir(), FrontLibraryDir())) {
    if (access(path.c_str(), F_OK) != 0) {
      tried += (tried.empty() ? "" : ", ") + path;
      continue;
    }
    // RTLD_NOW makes unresolved functions fail here instead of at their first call.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      const char* error = dlerror();
      why_not = "cannot load " + what + ": " + std::string(error ? error : path);
      return nullptr;
    }
    void* entry = dlsym(module, symbol);
    if (!entry) why_not = "cannot load " + what + ": " + path + " has no entry point";
    return entry;
  }
  why_not = what + " " + file + " is missing (looked for " + tried + ")";
  return nullptr;
}

}  // namespace platform
