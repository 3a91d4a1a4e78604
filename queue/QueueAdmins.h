// Who may change a queue's own settings (the printers' controller addresses
// and two-way flags in the preferences list): root and the members of the
// scheduler's system groups, the same people who may change the queue itself.
// The groups are the "SystemGroup" lines of the scheduler's cups-files.conf
// (in $CUPS_SERVERROOT, which the scheduler gives its filters; /etc/cups
// otherwise); without such a line, Debian's default "lpadmin".
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The group names of every SystemGroup line of a cups-files.conf text; empty
// when it has none.
std::vector<std::string> SystemGroupsFromConfig(std::string_view text);
// The user is root or a member (primary or supplementary) of one of the
// groups. An unknown user is no administrator.
bool IsMemberOfAny(const std::string& user, const std::vector<std::string>& groups);
// The whole rule for the filters: the groups from the scheduler's
// configuration (see above).
bool IsQueueAdministrator(const std::string& user);
