/*
 * Keeps one panel session's state and runs its dialog, which is made on the first OpenUI and
 * reused after that. Record lines collect in memory and are appended to the script's record file
 * when the session is destroyed.
 */
#include "JPComponentSession.h"

#include <cstdlib>
#include <fstream>

#include "GtkDialogLoader.h"

namespace jp {

ComponentSession::ComponentSession(const SDMCallbackTable& table, Script script)
    : table_(table), script_(std::move(script)) {}

ComponentSession::~ComponentSession() {
  if (script_.recordPath.empty() || record_.empty()) return;
  std::ofstream out(script_.recordPath, std::ios::binary | std::ios::app);
  out << record_;
}

bool ComponentSession::IsReady() {
  // Post-increment: with notReady 2, the first two polls answer false and the third answers true.
  return readyPolls_++ >= script_.notReady;
}

int ComponentSession::OpenUI(const std::string& title) {
  if (!dialog_) {
    const char* script = std::getenv("TAVRO_JP_SCRIPT");
    dialog_ = MakeDialog(script != nullptr && *script != '\0');
  }
  return dialog_->Run(*this, title);
}

void ComponentSession::Record(const std::string& line) {
  if (!script_.recordPath.empty()) record_ += line + "\n";
}

}  // namespace jp
