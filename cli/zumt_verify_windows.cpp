// zumt-verify's entry point on Windows: wmain, the UTF-16 arguments made UTF-8, the console set to UTF-8.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/zumt_verify.h"
#include "platform/text/wide_text.h"

int wmain(int argc, wchar_t** argv) {
  // The program's texts are UTF-8: the console shows them as such, and the
  // standard streams pass bytes through unchanged (no CR before each LF).
  SetConsoleOutputCP(CP_UTF8);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) arguments.push_back(zumt::text::WideToUtf8(argv[i]));
  std::vector<char*> utf8;
  for (std::string& argument : arguments) utf8.push_back(argument.data());
  utf8.push_back(nullptr);
  return zumt::cli::RunZumtVerify(argc, utf8.data());
}
