// links: tavro_job_options tavro_ticket_filter
// Arbitrary bytes as the options text a filter is handed: read in order and
// applied to the sample queue's feature model as the queue's side does for a
// job without a ticket. The ticket must read back as one, and no job-log
// line may hold a line break or a refused value's text.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "queue/options/JobOptions.h"
#include "queue/ticket/TicketPlan.h"

namespace {

// The working copy of the PPD goes into a folder of this process.
const std::filesystem::path& ProcessFolder() {
  static const std::filesystem::path path = [] {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("fuzz_job_options." + std::to_string(::getpid()));
    std::error_code ignored;
    std::filesystem::create_directories(folder / "root", ignored);
    ::setenv("TMPDIR", (folder.string() + "/").c_str(), 1);
    return folder;
  }();
  return path;
}

// The PPD's own text: a refused value that is one of its words (a value list
// names them) may rightly appear in a warning.
const std::string& PpdText() {
  static const std::string text = [] {
    std::ifstream in(std::string(TAVRO_SOURCE_DIR) + "/samples/TavroC750.ppd", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  return text;
}

void RemoveFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(ProcessFolder(), ignored);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (SetLogPause(false), ProcessFolder(), std::atexit(RemoveFolder), true);
  (void)ready;
  const std::string text(reinterpret_cast<const char*>(data), size);
  JobOptionsRequest request;
  request.ppdPath = std::string(TAVRO_SOURCE_DIR) + "/samples/TavroC750.ppd";
  request.queue = "FUZZQ";
  request.user = "fuzz";
  request.title = "fuzz job";
  request.root = (ProcessFolder() / "root").string();
  request.ticketOption = "QZV.PSData.link";
  ParseJobOptions(text, request.options, 64);
  const JobOptionsResult result = MakeTicketFromOptions(request);
  if (result.status != JobOptionsStatus::kMade) std::abort();
  TicketPlan plan;
  std::string error;
  if (!ReadTicketPlan(result.ticketXml, plan, error)) std::abort();
  for (const JobOptionsLine& line : result.log) {
    if (line.text.find_first_of("\r\n") != std::string::npos) std::abort();
    if (line.level != "WARNING") continue;
    for (const JobOption& option : request.options) {
      // A refused value is never repeated (short ones, and the PPD's own
      // words, may rightly appear).
      if (option.value.size() >= 12 && option.name.find(option.value) == std::string::npos &&
          PpdText().find(option.value) == std::string::npos &&
          line.text.find(option.value) != std::string::npos &&
          line.text.find(option.name) != std::string::npos)
        std::abort();
    }
  }
  return 0;
}
