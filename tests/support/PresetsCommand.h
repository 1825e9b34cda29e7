#pragma once

// `sombrel-host presets` run as a user runs it, with a time bound: a run that outlives it is
// killed and reported as timed out, so a hang fails its test instead of stalling the suite.
// Each run reports its own CPU time, memory and wall time.
#include "support/ToolProcess.h"

#include <optional>

namespace presetscommand
{
// output holds stdout and stderr as one stream, in the order the tool wrote them.
using ToolRun = testsupport::ToolResult;

inline ToolRun runPresets (const juce::StringArray& arguments, int killAfterSeconds = 60,
                           std::optional<testsupport::RunAs> runAs = {})
{
    juce::StringArray commandLine { SOMBREL_HOST_EXECUTABLE, "presets" };
    commandLine.addArray (arguments);

    testsupport::ToolOptions options;
    options.errorsIntoOutput = true;
    options.timeoutSeconds = killAfterSeconds;
    options.runAs = runAs;
    return testsupport::runTool (commandLine, options);
}
} // namespace presetscommand
