/*
 * Finds and opens the panel library at run time: PanelLibraryCandidates lists the paths to try,
 * and Load opens the first that exists and exports the entry point, keeping its handle, entry
 * function and path until the destructor closes it. Each candidate that fails adds its reason to
 * one error line.
 */
#include "PanelLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace {

// The folder of the running executable, read through /proc/self/exe; empty when the link cannot be
// read, so no candidate is made from it.
std::string ProgramDirectory() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.parent_path().string();
}

}  // namespace

std::vector<std::string> PanelLibraryCandidates(const std::string& name) {
  // An explicit folder is the only place looked at.
  if (const char* dir = std::getenv("TAVRO_PANEL_DIR"); dir && *dir) {
    return {std::string(dir) + "/" + name};
  }
  std::vector<std::string> candidates;
  std::string own = ProgramDirectory();
  if (!own.empty()) candidates.push_back(own + "/" + name);
#ifdef TAVRO_PANEL_INSTALL_DIR
  candidates.push_back(std::string(TAVRO_PANEL_INSTALL_DIR) + "/" + name);
#endif
#ifdef TAVRO_PANEL_BUILD_DIR
  candidates.push_back(std::string(TAVRO_PANEL_BUILD_DIR) + "/" + name);
#endif
  return candidates;
}

PanelLibrary::~PanelLibrary() {
  if (handle_) dlclose(handle_);
}

bool PanelLibrary::Load(std::string* error) {
  // A second Load after a success keeps the library already open.
  if (handle_) return true;
  std::string tried;
  for (const std::string& path : PanelLibraryCandidates(name_)) {
    // A missing file is skipped without a note, so an empty list of tries means nothing was found.
    if (access(path.c_str(), F_OK) != 0) continue;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = dlerror();
      tried += (tried.empty() ? "" : "; ") + path + ": " + (why ? why : "cannot load");
      continue;
    }
    auto entry = reinterpret_cast<TavroPDEPanelsForTypeFn>(dlsym(handle, TAVRO_PDE_ENTRY_SYMBOL));
    if (!entry) {
      tried += (tried.empty() ? "" : "; ") + path + ": no " + TAVRO_PDE_ENTRY_SYMBOL;
      dlclose(handle);
      continue;
    }
    handle_ = handle;
    entry_ = entry;
    path_ = path;
    return true;
  }
  *error = tried.empty()
               ? "no panel library (" + name_ + ") found; set TAVRO_PANEL_DIR to its folder"
               : "the panel library cannot be used: " + tried;
  return false;
}
