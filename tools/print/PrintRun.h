// tavro-print's work: the panel's lifecycle run as a print dialog runs it,
// then the shared print path (PrintPath.h). Progress and errors go to `log`,
// one line each; --show and --ticket text goes to `out`.
#pragma once

#include <ostream>

#include "PrintArguments.h"
#include "PrintPath.h"

PrintExit RunPrint(const PrintArguments& args, std::ostream& out, std::ostream& log);
