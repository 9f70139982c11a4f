// RunZumtVerify: the whole of zumt-verify, called by the platform's entry point with UTF-8 arguments.
#pragma once

namespace zumt::cli {

// Runs zumt-verify with its command line (UTF-8 arguments, argv[0] the
// program) and returns its exit status.
int RunZumtVerify(int argc, char** argv);

}  // namespace zumt::cli
