// A view model over a PPD without a printer, for the benchmarks: the panel
// data's working copy of the PPD goes into a temporary folder of its own.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "PPDX/PPDStream.h"
#include "PPDX/QZVPPD.h"
#include "panel/PDEData.h"
#include "panel/UI_Panel.h"
#include "platform/PMPrintSettings.h"

struct ViewModel {
  explicit ViewModel(const std::filesystem::path& ppd) {
    // The panel data's working copy of the PPD goes into a folder of its own.
    const char* tmp = std::getenv("TMPDIR");
    const std::string savedTmp = tmp ? tmp : "";
    char pattern[] = "/tmp/tavro-bench-viewmodel-XXXXXX";
    if (mkdtemp(pattern)) {
      dir = pattern;
      ::setenv("TMPDIR", pattern, 1);
    }
    ClearEndOfPPDLatch();
    document = std::make_unique<QZVPPD>(ppd, kParseOrphansAndHidden);
    ClearEndOfPPDLatch();
    data = std::make_unique<PDEData>(document.get(), CFString(), nullptr);
    data->printSettings = &settings;
    panel = std::make_unique<UI_Panel>(data.get());
    if (savedTmp.empty())
      ::unsetenv("TMPDIR");
    else
      ::setenv("TMPDIR", savedTmp.c_str(), 1);
  }
  ~ViewModel() {
    panel.reset();
    data.reset();
    document.reset();
    std::error_code ignored;
    if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
  }
  std::string dir;
  PMPrintSettings settings;
  std::unique_ptr<QZVPPD> document;
  std::unique_ptr<PDEData> data;
  std::unique_ptr<UI_Panel> panel;
};
