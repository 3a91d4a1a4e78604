// The Avahi browser against a real daemon: a private system bus and an
// avahi-daemon started for the test, a printer announced with avahi-publish,
// found and resolved through the dialog's logic on the GLib main loop.
#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "gtk/address/AvahiServiceBrowser.h"
#include "shell/BonjourModuleController.h"
#include "support/TempDir.h"

// Passed to posix_spawn so the children get the bus address the test sets with g_setenv.
extern char** environ;

namespace {

// Two-way on and no stored address; whatever is stored is thrown away.
struct NullStore : PrinterAddressStore {
  std::string LoadAddress(bool* on) override {
    if (on) *on = true;
    return "";
  }
  void StoreAddress(const std::string&, bool) override {}
};

// Timers on the GLib main loop, as the dialog has them.
struct LoopHost : AddressDialogHost {
  BonjourModuleController* controller = nullptr;
  guint timer = 0;
  void RunModal() override {}
  void EndModal() override {}
  void StartTimer(int ms) override {
    CancelTimer();
    timer = g_timeout_add(
        static_cast<guint>(ms),
        +[](gpointer data) -> gboolean {
          auto* self = static_cast<LoopHost*>(data);
          // Zeroed before the call: the source ends by returning G_SOURCE_REMOVE, so its id must
          // not be removed again by a later CancelTimer.
          self->timer = 0;
          self->controller->timerFireMethod();
          return G_SOURCE_REMOVE;
        },
        this);
  }
  void CancelTimer() override {
    if (timer) g_source_remove(timer);
    timer = 0;
  }
  void Changed() override {}
};

// Turns the main loop until `done` or the deadline; answers `done()`.
bool TurnUntil(const std::function<bool()>& done, int seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(10000);
  }
  return done();
}

// stdout is opened on the log in append mode and stderr is duplicated onto it, so both daemons
// share one log; argv[0] must be a full path, as posix_spawn does not search PATH. Answers -1 when
// the spawn fails.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& log) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Waits for the child to exit and resets the pid, so calling it again or on an unstarted child
// does nothing; TearDown stops the children in the reverse order of their start.
void Stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

class AvahiBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Whether the variable was set at all is kept apart from its value, so TearDown can restore it
    // or unset it.
    const char* saved = g_getenv("DBUS_SYSTEM_BUS_ADDRESS");
    savedBus_ = saved ? saved : "";
    hadBus_ = saved != nullptr;
  }
  void TearDown() override {
    Stop(publisher_);
    Stop(daemon_);
    Stop(bus_);
    if (hadBus_) {
      g_setenv("DBUS_SYSTEM_BUS_ADDRESS", savedBus_.c_str(), TRUE);
    } else {
      g_unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }
  }

  // Empty when the daemon runs; else why it cannot here.
  std::string StartDaemon() {
    for (const char* tool :
         {"/usr/bin/dbus-daemon", "/usr/sbin/avahi-daemon", "/usr/bin/avahi-publish"}) {
      // Each check answers with the reason the test will be skipped, in this order: tools, root, a
      // daemon already running, the temporary folder.
      if (access(tool, X_OK) != 0) {
        return std::string(tool) + " is missing (packages dbus, avahi-daemon, avahi-utils)";
      }
    }
    if (geteuid() != 0) return "avahi-daemon keeps its pid file in /run: the test needs root";
    if (std::filesystem::exists("/run/avahi-daemon/pid")) {
      return "an avahi-daemon already runs on this machine (/run/avahi-daemon/pid)";
    }
    if (!dir_.Ok()) return "no temporary folder";
    const std::string socket = dir_.Path() + "/system_bus";
    // The private bus listens on a socket in the temporary folder and lets any user own, send and
    // receive.
    std::ofstream(dir_.Path() + "/bus.conf")
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
           "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>system</type><listen>unix:path="
        << socket
        << "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow user=\"*\"/>"
           "<allow own=\"*\"/><allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
           "</policy></busconfig>\n";
    std::ofstream(dir_.Path() + "/avahi.conf")
        << "[server]\nuse-ipv4=yes\nuse-ipv6=no\nenable-dbus=yes\n"
           "[wide-area]\nenable-wide-area=no\n"
           "[publish]\npublish-hinfo=no\npublish-workstation=no\n";
    const std::string log = dir_.Path() + "/daemons.log";
    // The bus counts as started once its socket file exists, waiting at most 5 seconds.
    bus_ = Spawn({"/usr/bin/dbus-daemon", "--config-file=" + dir_.Path() + "/bus.conf", "--nofork"},
                 log);
    if (bus_ < 0 || !TurnUntil([&] { return std::filesystem::exists(socket); }, 5)) {
      return "the private system bus did not start: " + ReadFile(log);
    }
    // Set before avahi-daemon is spawned, so the daemon and the browser in this process both use
    // the private bus.
    g_setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + socket).c_str(), TRUE);
    daemon_ = Spawn({"/usr/sbin/avahi-daemon", "-f", dir_.Path() + "/avahi.conf", "--no-drop-root",
                     "--no-chroot", "--no-rlimits", "--no-proc-title"},
                    log);
    // The daemon counts as started once its startup line appears in the shared log, within 10
    // seconds.
    if (daemon_ < 0 ||
        !TurnUntil(
            [&] { return ReadFile(log).find("Server startup complete") != std::string::npos; },
            10)) {
      return "avahi-daemon did not start: " + ReadFile(log);
    }
    return "";
  }

  TempDir dir_{"tavro-avahi"};
  pid_t bus_ = -1, daemon_ = -1, publisher_ = -1;
  std::string savedBus_;
  bool hadBus_ = false;
};

TEST_F(AvahiBrowserTest, APublishedPrinterIsFoundAndResolvedToIPv4) {
  std::string why = StartDaemon();
  if (!why.empty()) GTEST_SKIP() << why;
  // A name with markup and a non-ASCII letter, as any host may announce.
  const std::string name =
      "Tavro <i>Test</i> Dru\xCC\x88"
      "cker";
  publisher_ = Spawn({"/usr/bin/avahi-publish", "-s", name, "_ipp._tcp", "631"},
                     dir_.Path() + "/publish.log");
  ASSERT_GT(publisher_, 0);

  LoopHost host;
  BonjourModuleController controller(std::make_unique<NullStore>(), nullptr,
                                     MakeAvahiServiceBrowser);
  host.controller = &controller;
  controller.SetHost(&host);
  controller.configureButtonClicked();
  auto resolvedRow = [&]() -> const BonjourModuleController::Row* {
    for (const auto& row : controller.Rows()) {
      if (row.service.name == name && !row.address.empty()) return &row;
    }
    return nullptr;
  };
  // Waits up to 15 seconds for a row that has this name and an address.
  ASSERT_TRUE(TurnUntil([&] { return resolvedRow() != nullptr; }, 15))
      << "status: " << controller.StatusLine() << "; rows: " << controller.Rows().size();
  const auto* row = resolvedRow();
  EXPECT_EQ(row->name, name) << "valid text is shown as announced";
  EXPECT_TRUE(ParseIPv4(row->address).has_value()) << row->address;
  EXPECT_FALSE(row->host.empty());
  EXPECT_TRUE(controller.StatusLine().empty());

  // The announcement withdrawn: the row goes.
  Stop(publisher_);
  EXPECT_TRUE(TurnUntil(
      [&] {
        for (const auto& r : controller.Rows()) {
          if (r.service.name == name) return false;
        }
        return true;
      },
      15));
  controller.clickedCancel();
  // The host is declared before the controller and so outlives it; cancelling the timer keeps it
  // from calling into the destroyed controller.
  host.CancelTimer();
}

TEST_F(AvahiBrowserTest, WithoutADaemonBrowsingSaysSoInOneLine) {
  // The address names a socket that does not exist in the temporary folder, so connecting to the
  // bus fails.
  g_setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + dir_.Path() + "/no-bus").c_str(), TRUE);
  LoopHost host;
  BonjourModuleController controller(std::make_unique<NullStore>(), nullptr,
                                     MakeAvahiServiceBrowser);
  host.controller = &controller;
  controller.SetHost(&host);
  controller.configureButtonClicked();
  // One turn of the loop is enough for the failure to reach the status line.
  g_main_context_iteration(nullptr, FALSE);
  EXPECT_NE(controller.StatusLine().find("Avahi daemon is not running"), std::string::npos)
      << controller.StatusLine();
  EXPECT_TRUE(controller.Rows().empty());
  controller.clickedCancel();
}

}  // namespace
