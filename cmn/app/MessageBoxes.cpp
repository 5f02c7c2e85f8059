#include "cmn/app/MessageBoxes.h"

#include "cmn/app/AppBase.h"
#include "cmn/app/QuitSignals.h"
#include "cmn/core/Version.h"

#include <algorithm>
#include <deque>
#include <optional>

namespace cmn
{
bool isAnyMessageBoxUp()
{
    for (int i = juce::Component::getNumCurrentlyModalComponents(); --i >= 0;)
        if (dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent (i)) != nullptr)
            return true;

    return false;
}

namespace
{
    bool isSameMessage (const MessageBoxRequest& a, const MessageBoxRequest& b)
    {
        return ! a.onResult && ! b.onResult && a.icon == b.icon && a.title == b.title && a.text == b.text &&
               a.buttons == b.buttons;
    }

    /** The theme's alert windows (each counts the application as busy while it is shown), one at a time: a
        box asked for while another box is up waits until that one has gone, so that the one on screen is
        the one that takes the clicks. Boxes wait, too, while a quit is under way: the quit would only
        take each down again. A message that is already waiting or on screen is not shown twice. */
    class AlertWindowPresenter : public MessageBoxPresenter,
                                 public std::enable_shared_from_this<AlertWindowPresenter>,
                                 private juce::Timer
    {
    public:
        void present (const MessageBoxRequest& request) override
        {
            if ((shown && isSameMessage (*shown, request)) ||
                std::any_of (waiting.begin(), waiting.end(),
                             [&] (const MessageBoxRequest& w) { return isSameMessage (w, request); }))
                return;

            if (request.beforeQuit)
                waiting.push_front (request);
            else
                waiting.push_back (request);
            showNext();
        }

        bool hasBoxBeforeQuit() const override
        {
            return (shown && shown->beforeQuit) ||
                   std::any_of (waiting.begin(), waiting.end(),
                                [] (const MessageBoxRequest& w) { return w.beforeQuit; });
        }

    private:
        void timerCallback() override { showNext(); }

        void showNext()
        {
            if (shown || waiting.empty())
            {
                stopTimer();
                return;
            }

            // What ends the wait (a question answered, a progress window gone, a quit refused) tells
            // nobody: look again a little later.
            if (isAnyMessageBoxUp() || (QuitSignals::isQuitUnderWay() && ! waiting.front().beforeQuit))
            {
                if (! isTimerRunning())
                    startTimer (100);
                return;
            }

            stopTimer();
            shown = waiting.front();
            waiting.pop_front();

            auto options =
                juce::MessageBoxOptions().withIconType (shown->icon).withTitle (shown->title).withMessage (shown->text);

            for (auto& b : shown->buttons)
                options = options.withButton (b);

            const int numButtons = shown->buttons.size();
            std::weak_ptr<AlertWindowPresenter> self = shared_from_this();

            juce::AlertWindow::showAsync (options,
                                          [self, onResult = shown->onResult, numButtons] (int result)
                                          {
                                              // The framework numbers the buttons 1.. with the last one as 0.
                                              if (onResult)
                                                  onResult (numButtons > 1 ? (result == 1 ? 1 : 0) : result);

                                              if (auto presenter = self.lock())
                                                  presenter->finished();
                                          });
        }

        void finished()
        {
            shown.reset();

            // Posted: the box that ended is deleted only after this call, and the focus goes back first.
            std::weak_ptr<AlertWindowPresenter> self = shared_from_this();
            juce::MessageManager::callAsync (
                [self]
                {
                    if (auto presenter = self.lock())
                        presenter->showNext();
                });
        }

        std::optional<MessageBoxRequest> shown;
        std::deque<MessageBoxRequest> waiting;
    };

    std::shared_ptr<MessageBoxPresenter>& current()
    {
        static std::shared_ptr<MessageBoxPresenter> presenter = std::make_shared<AlertWindowPresenter>();
        return presenter;
    }
} // namespace

MessageBoxPresenter& MessageBoxPresenter::get() { return *current(); }

void showErrorBeforeQuit (const juce::String& text)
{
    if (text.isEmpty())
        return;

    if (QuitSignals::isUnattended())
    {
        juce::Logger::writeToLog (Version::current().getProductName() + ": " + text);
        return;
    }

    MessageBoxRequest request;
    request.icon = juce::MessageBoxIconType::WarningIcon;
    request.title = "Error";
    request.text = text;
    request.buttons = { "Ok" };
    request.beforeQuit = true;
    MessageBoxPresenter::get().present (request);

    // The box is modal while it is up; a signal that makes the quit unattended takes it down. Behind another box it
    // waits its turn, and between that box's end and its own showing no box may be up for a moment.
    auto& presenter = MessageBoxPresenter::get();
    auto* messages = juce::MessageManager::getInstance();
    while ((isAnyMessageBoxUp() || presenter.hasBoxBeforeQuit()) && ! messages->hasStopMessageBeenSent())
        messages->runDispatchLoopUntil (20);
}

void MessageBoxPresenter::set (std::shared_ptr<MessageBoxPresenter> presenter)
{
    current() = presenter != nullptr ? std::move (presenter) : std::make_shared<AlertWindowPresenter>();
}
} // namespace cmn
