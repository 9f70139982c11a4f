// zumt-verify's entry point on POSIX: the arguments are already UTF-8 bytes.
#include "cli/zumt_verify.h"

int main(int argc, char** argv) { return zumt::cli::RunZumtVerify(argc, argv); }
