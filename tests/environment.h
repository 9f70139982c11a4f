// Setting the tests' environment variables on POSIX and on Windows alike.
#pragma once

#include <cstdlib>

namespace zumt::test {

// Sets `variable` to `value`, or removes it for nullptr. Windows has no
// setenv; there an empty value removes the variable too.
inline void SetEnvironment(const char* variable, const char* value) {
#ifdef _WIN32
  _putenv_s(variable, value ? value : "");
#else
  if (value)
    setenv(variable, value, 1);
  else
    unsetenv(variable);
#endif
}

// LC_ALL=C: on POSIX the program's own regional formats (dd.mm.yyyy,
// H:MM:SS). Windows takes its formats from the user's settings, not from
// the environment, so there it changes nothing.
inline void UseCLocale() { SetEnvironment("LC_ALL", "C"); }

}  // namespace zumt::test
