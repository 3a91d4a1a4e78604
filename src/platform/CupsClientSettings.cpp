#include "platform/CupsClientSettings.h"

#include <cups/cups.h>

CupsClientSettings CupsClientSettings::OfThisThread() {
  return {cupsServer(), ippPort(), cupsEncryption(), cupsUser()};
}

void CupsClientSettings::Apply() const {
  // The server first: setting it may also set the port from "host:port".
  cupsSetServer(server.c_str());
  ippSetPort(port);
  cupsSetEncryption(encryption);
  cupsSetUser(user.c_str());
}
