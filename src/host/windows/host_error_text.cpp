// A system error's own text, as Windows tools print it, with its number: "Access is denied
// (error 5)".
#include <windows.h>

#include <string>

#include "host/host_error.h"
#include "terminal/cp437.h"

namespace vigilor {

std::string HostErrorText(long error) {
  wchar_t* message = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<LPWSTR>(&message), 0, nullptr);
  std::u16string text;
  if (length > 0 && message != nullptr) {
    text.assign(reinterpret_cast<const char16_t*>(message), length);
  }
  LocalFree(message);
  // The system's text ends its sentence and its line.
  while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r' || text.back() == u' ' ||
                           text.back() == u'.')) {
    text.pop_back();
  }
  const std::string number = "(error " + std::to_string(error) + ")";
  return text.empty() ? number : Cp437FromUtf16(text) + " " + number;
}

}  // namespace vigilor
