#include "host/linux/mount_table.h"

#include <sstream>

namespace vigilor::linux_host {

namespace {

// mountinfo writes a blank, a tab, a new line and a backslash in a path as "\ooo".
std::string Unescaped(std::string_view text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size()) {
      const std::string_view digits = text.substr(i + 1, 3);
      if (digits.find_first_not_of("01234567") == std::string_view::npos) {
        plain += static_cast<char>(std::stoi(std::string(digits), nullptr, 8));
        i += 3;
        continue;
      }
    }
    plain += text[i];
  }
  return plain;
}

bool HasOption(const std::string& options, std::string_view option) {
  return ("," + options + ",").find("," + std::string(option) + ",") != std::string::npos;
}

// The value of a "name=value" option, or none.
std::optional<std::string> OptionValue(const std::string& options, std::string_view name) {
  const std::string text = "," + options;
  const std::size_t at = text.find("," + std::string(name) + "=");
  if (at == std::string::npos) return std::nullopt;
  const std::size_t start = at + name.size() + 2;
  return text.substr(start, text.find(',', start) - start);
}

}  // namespace

std::optional<MountEntry> ParseMountLine(const std::string& line) {
  std::istringstream words(line);
  std::string id, parent, device, root, mountPoint, mountOptions, word;
  if (!(words >> id >> parent >> device >> root >> mountPoint >> mountOptions)) return std::nullopt;
  while (words >> word && word != "-") {
  }
  std::string type, source, superOptions;
  if (!(words >> type >> source)) return std::nullopt;
  words >> superOptions;
  return MountEntry{device, Unescaped(mountPoint), type, mountOptions + "," + superOptions};
}

std::string HoldsUnseen(FileSystemKind kind, const std::string& options) {
  if (kind == FileSystemKind::Nfs) {
    if (HasOption(options, "nolock")) {
      return "mounted with nolock: locks stay on this machine, a node elsewhere is not seen";
    }
    const std::optional<std::string> local = OptionValue(options, "local_lock");
    if (local && *local != "none") {
      return "mounted with local_lock=" + *local +
             ": locks stay on this machine, a node elsewhere is not seen";
    }
  }
  if (kind == FileSystemKind::Cifs && HasOption(options, "nobrl")) {
    return "mounted with nobrl: byte-range locks are not sent to the server, a node elsewhere "
           "is not seen";
  }
  return {};
}

}  // namespace vigilor::linux_host
