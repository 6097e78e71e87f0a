// The program's entry to the action controller: every action is remembered
// as the last one handled and shown to a trace (the smoke build prints it),
// then run by the controller (controller.h).
#pragma once

#include <functional>
#include <string>

#include "native/windows/app/canvas/toolkit/action.h"

namespace qv {

class AppState;

// Runs one action on the UI thread against the program's state.
void handleAction(const canvas::Action& action);
// The same against a given state (tests make their own).
void handleActionOn(AppState& state, const canvas::Action& action);

// The last action handleAction was given; kind None before the first.
const canvas::Action& lastHandledAction();

// Called with every action handleAction is given, before it runs.
void setActionTrace(std::function<void(const canvas::Action&)> trace);

// "kind=1 arg1=2 arg2=0 text= text2=" (texts unchanged).
std::string describeAction(const canvas::Action& action);

}  // namespace qv
