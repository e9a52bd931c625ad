#pragma once
// Package code runs in a child process. A damaged package can crash the dynamic loader, and a
// package's constructors, Register or destructors can crash on their own; none of that may take
// the host down. RunInChild forks, runs `work` in the child, which sends back over a pipe which
// package it is at and what it does with it (load, register, place, unload) and at the end what
// the command would print or the refusal; the parent collects it, waits for the child and turns
// a child that died into a refusal naming the file and the step:
//     FILE: the package could not be loaded (the loader stopped with signal 11)
#include <functional>
#include <optional>
#include <string>

#include "commands.h"

namespace designer {

struct ChildOutcome {
    Report report;                     // what the child's command printed, page included
    std::optional<std::string> error;  // the refusal, when there is one
};

// Raises std::system_error only when no child process can be started at all.
ChildOutcome RunInChild(const std::function<void(const StepReport&, Report&)>& work);

}  // namespace designer
