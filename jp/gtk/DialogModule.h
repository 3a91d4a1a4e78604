// The seam between the component and its GTK dialog, which lives in a module
// of its own (libtavrojp-gtk.so) so that the component loads and works on a
// machine without a display or without GTK: the component opens the module
// only when a display is there. Both sides are built together.
#pragma once

#include <functional>
#include <string>

#include <vector>

#include "FeatureSheet.h"
#include "LocalPresets.h"
#include "PrinterStatus.h"

namespace jp {

struct DialogRequest {
  std::string title;
  std::string ppdPath;  // empty when unknown
  TextPairs values;
  TextPairs readOnly;
  TextPairs veiled;
  TextPairs watermarks;  // identifier, description
  // The user's local presets text from the queue, and saving it back (true
  // when the queue took it); empty functions: no presets.
  std::function<std::string()> loadPresets;
  std::function<bool(const std::string&)> savePresets;
  // The printer's presets from the two-way data; empty function or list:
  // none.
  std::function<std::vector<ServerPreset>()> loadServerPresets;
  // The printer's trays and toners and their updates (the status page).
  PrinterStatusSource status;
};

struct DialogAnswer {
  TextPairs values;      // the whole job list
  TextPairs watermarks;  // the whole watermark list
};

// 0: accepted, `answer` holds both lists; 1: cancelled or no dialog could be
// shown, `answer` untouched.
using RunDialogFn = int (*)(const DialogRequest* request, DialogAnswer* answer);
inline constexpr const char* kRunDialogSymbol = "TavroJP_RunFullProperties";
inline constexpr const char* kDialogModuleName = "libtavrojp-gtk.so";

}  // namespace jp
