// Hands service-provided web addresses (payment pages, downloads, adverts) to
// the user's default browser. Only http:// and https:// addresses with a host
// are opened, and the shell gets exactly the address that was checked.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// The address to give the shell, trimmed of white space; null when it is not
// an http or https address with a host (no shell call is made then).
std::optional<std::string> linkToOpen(std::string_view url);

// The shell call (ShellExecuteW "open" in the program); returns whether the
// shell accepted it. Tests install a recorder.
using ShellOpen = std::function<bool(const std::string& address)>;
void setShellOpen(ShellOpen open);
// The platform's shell call: ShellExecuteW on Windows, none natively.
ShellOpen systemShellOpen();

// True when the shell accepted the request; callers decide on a toast.
bool openLink(std::string_view url);

}  // namespace qv
