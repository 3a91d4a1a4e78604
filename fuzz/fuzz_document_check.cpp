// links: tavro_printpath
// Arbitrary bytes as the document a print dialog is given: the check reads
// only the head, answers PostScript for "%!" (after one optional ^D) and PDF
// for "%PDF-", refuses anything else with a one-line reason, and the
// PostScript-only check agrees with it.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "PrintPath.h"

namespace {

const std::string& DocumentPath() {
  static const std::string path = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tavro-fuzz-doc-XXXXXX").string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0) std::abort();
    close(fd);
    return pattern;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = DocumentPath();
  const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
  if (fd < 0) std::abort();
  if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
  close(fd);

  std::string_view head(reinterpret_cast<const char*>(data), size);
  const bool pdf = head.substr(0, 5) == "%PDF-";
  if (!head.empty() && head[0] == '\x04') head.remove_prefix(1);
  const bool postScript = !pdf && head.substr(0, 2) == "%!";

  DocumentKind kind = DocumentKind::kPostScript;
  const PrintStep step = CheckPrintableDocument(path, &kind);
  if (step.Ok() != (pdf || postScript)) std::abort();
  if (step.Ok()) {
    if (!step.message.empty()) std::abort();
    if ((kind == DocumentKind::kPDF) != pdf) std::abort();
  } else if (step.code != kPrintNotPostScript || step.message.empty() ||
             step.message.find('\n') != std::string::npos) {
    std::abort();
  }

  std::string why;
  if (CheckPostScriptDocument(path, &why) != postScript) std::abort();
  if (postScript != why.empty()) std::abort();
  return 0;
}
