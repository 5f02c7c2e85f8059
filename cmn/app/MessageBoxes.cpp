#include "cmn/app/MessageBoxes.h"

#include "cmn/app/AppBase.h"

namespace cmn
{
namespace
{
    /** The theme's alert windows (each counts the application as busy while it is shown). */
    class AlertWindowPresenter : public MessageBoxPresenter
    {
    public:
        void present (const MessageBoxRequest& request) override
        {
            auto options = juce::MessageBoxOptions()
                               .withIconType (request.icon)
                               .withTitle (request.title)
                               .withMessage (request.text);

            for (auto& b : request.buttons)
                options = options.withButton (b);

            const int numButtons = request.buttons.size();
            auto onResult = request.onResult;

            juce::AlertWindow::showAsync (options,
                                          [onResult, numButtons] (int result)
                                          {
                                              // The framework numbers the buttons 1.. with the last one as 0.
                                              if (onResult)
                                                  onResult (numButtons > 1 ? (result == 1 ? 1 : 0) : result);
                                          });
        }
    };

    std::shared_ptr<MessageBoxPresenter>& current()
    {
        static std::shared_ptr<MessageBoxPresenter> presenter = std::make_shared<AlertWindowPresenter>();
        return presenter;
    }
} // namespace

MessageBoxPresenter& MessageBoxPresenter::get() { return *current(); }

void MessageBoxPresenter::set (std::shared_ptr<MessageBoxPresenter> presenter)
{
    current() = presenter != nullptr ? std::move (presenter) : std::make_shared<AlertWindowPresenter>();
}
} // namespace cmn
