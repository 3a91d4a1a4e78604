// What libcups keeps per thread for a client: the scheduler, its port, the
// encryption and the user. A thread of its own starts from the environment
// (CUPS_SERVER, client.conf), not from what the application set on its main
// thread; work moved to another thread carries the caller's settings along.
#pragma once

#include <cups/http.h>

#include <string>

struct CupsClientSettings {
  std::string server;
  int port = 0;
  http_encryption_t encryption = HTTP_ENCRYPTION_IF_REQUESTED;
  std::string user;

  static CupsClientSettings OfThisThread();
  // Makes them this thread's.
  void Apply() const;
};
