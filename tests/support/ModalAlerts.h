#pragma once

#include "support/MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

namespace testsupport
{
// The alert window the code under test has opened, or null when there is none.
inline juce::AlertWindow* modalAlert()
{
    auto& modals = *juce::ModalComponentManager::getInstance();

    for (int i = 0; i < modals.getNumModalComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (modals.getModalComponent (i)))
            return alert;

    return nullptr;
}

// Answers the open alert with a button result and waits until it is gone.
inline void answerAlert (int result)
{
    if (auto* alert = modalAlert())
    {
        const juce::Component::SafePointer<juce::Component> gone (alert);
        alert->exitModalState (result);
        pumpUntil ([gone] { return gone == nullptr; });
    }
}

// The title and the text of the open alert, which it then closes; empty when none is open.
inline std::pair<juce::String, juce::String> takeAlertMessage()
{
    auto* alert = modalAlert();

    if (alert == nullptr)
        return {};

    const std::pair<juce::String, juce::String> seen { alert->getName(), alert->getDescription() };
    answerAlert (0);
    return seen;
}

// Dismisses whatever alerts a test left open, so none outlives its fixture; the guard
// stops a dialog that keeps reopening from hanging the run.
inline void closeAlerts()
{
    for (int guard = 0; guard < 20 && modalAlert() != nullptr; ++guard)
        answerAlert (0);
}
} // namespace testsupport
