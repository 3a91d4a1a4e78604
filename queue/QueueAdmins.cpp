/*
 * Decides whether a user may administer the queue from the scheduler's group settings and the
 * system's user and group databases. IsQueueAdministrator reads cups-files.conf,
 * SystemGroupsFromConfig takes the group names from its text, and IsMemberOfAny resolves the user
 * and compares his group ids with each named group's id.
 */
#include "queue/QueueAdmins.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

}  // namespace

std::vector<std::string> SystemGroupsFromConfig(std::string_view text) {
  constexpr std::string_view kDirective = "SystemGroup";
  std::vector<std::string> groups;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    // The scheduler reads directive names without regard to case.
    if (line.size() <= kDirective.size() || !IsBlank(line[kDirective.size()])) continue;
    bool match = true;
    for (size_t i = 0; i < kDirective.size() && match; ++i)
      match = (line[i] | 0x20) == (kDirective[i] | 0x20);
    if (!match) continue;
    line.remove_prefix(kDirective.size());
    // Every blank-separated word after the directive is a group, and repeated lines add to the
    // list: "SystemGroup sys  admin" gives sys and admin.
    while (!line.empty()) {
      while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
      size_t word = 0;
      while (word < line.size() && !IsBlank(line[word])) ++word;
      if (word > 0) groups.emplace_back(line.substr(0, word));
      line.remove_prefix(word);
    }
  }
  return groups;
}

bool IsMemberOfAny(const std::string& user, const std::vector<std::string>& groups) {
  passwd pw{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (getpwnam_r(user.c_str(), &pw, buffer.data(), buffer.size(), &found) != 0 || !found)
    return false;
  // Root needs no group.
  if (found->pw_uid == 0) return true;
  int count = 64;
  std::vector<gid_t> ids(static_cast<size_t>(count));
  // The list includes the primary group passed here; if 64 slots are too few, the call is retried
  // once with the list resized to the count the first call left.
  if (getgrouplist(user.c_str(), found->pw_gid, ids.data(), &count) < 0) {
    ids.resize(static_cast<size_t>(count));
    if (getgrouplist(user.c_str(), found->pw_gid, ids.data(), &count) < 0) return false;
  }
  ids.resize(static_cast<size_t>(count));
  for (const std::string& name : groups) {
    group gr{};
    group* g = nullptr;
    std::vector<char> groupBuffer(65536);
    // A group the system does not know is skipped rather than ending the check.
    if (getgrnam_r(name.c_str(), &gr, groupBuffer.data(), groupBuffer.size(), &g) != 0 || !g)
      continue;
    for (gid_t id : ids)
      if (id == g->gr_gid) return true;
  }
  return false;
}

bool IsQueueAdministrator(const std::string& user) {
  const char* root = std::getenv("CUPS_SERVERROOT");
  std::ifstream in(std::string(root && *root ? root : "/etc/cups") + "/cups-files.conf");
  std::stringstream text;
  // A missing or unreadable file gives empty text, which falls back to lpadmin below.
  if (in) text << in.rdbuf();
  std::vector<std::string> groups = SystemGroupsFromConfig(text.str());
  if (groups.empty()) groups.push_back("lpadmin");
  return IsMemberOfAny(user, groups);
}
