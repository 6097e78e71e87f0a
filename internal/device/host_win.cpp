// Host name on Windows, as the DNS host name of this computer.
#include <windows.h>

#include "internal/device/device.h"
#include "internal/winutil/wide.h"

namespace qv::device {

std::optional<std::string> readHostName() {
    DWORD size = 0;
    GetComputerNameExW(ComputerNamePhysicalDnsHostname, nullptr, &size);
    if (size == 0) return std::nullopt;
    std::wstring buf(size, L'\0');
    if (!GetComputerNameExW(ComputerNamePhysicalDnsHostname, buf.data(), &size)) {
        return std::nullopt;
    }
    buf.resize(size);
    return winutil::toUtf8(buf);
}

}  // namespace qv::device
