// The dialog a session runs: the scripted headless one when a script is set
// or no display is there, else the GTK dialog from its module (headless
// again, answering "not accepted", when the module can't be loaded).
#pragma once

#include <memory>

#include "JPDialog.h"

namespace jp {

std::unique_ptr<JobPropertiesDialog> MakeDialog(bool scripted);

}  // namespace jp
