/*
 * Passes an alert to the message thread and returns without waiting for it. The texts are copied
 * and the lookup is moved into the posted function, so the caller's own variables may be gone by
 * the time it runs.
 */
#include "processor/AlertOnMessageThread.h"

#include "addons/widgets/KdAlertComponent.h"

namespace zal
{
void showAlertOnMessageThread (std::function<juce::Component*()> findParent,
                               const juce::String& title, const juce::String& message)
{
    juce::MessageManager::callAsync ([findParent = std::move (findParent), title, message]
                                     {
                                         const juce::MessageManagerLock lock;
                                         // An empty findParent counts as finding no parent, so the
                                         // alert goes to the log.
                                         auto* parent = findParent ? findParent() : nullptr;
                                         if (parent == nullptr)
                                         {
                                             juce::Logger::writeToLog ("Alert dropped, no editor open: " + title + ": " + message);
                                             return;
                                         }
                                         kdjuce::KdAlertComponent::showMessage (parent, title, message);
                                     });
}
} // namespace zal
