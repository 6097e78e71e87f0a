// The new program's answer to the updater that started it.
#pragma once

namespace qv::core::update {

// When QUORVEX_UPDATE_ACK is exactly "1": removes it from the environment (so
// later children do not inherit it) and writes the readiness line and a line
// feed to the standard output. Otherwise does nothing.
void acknowledgeUpdater();

}  // namespace qv::core::update
