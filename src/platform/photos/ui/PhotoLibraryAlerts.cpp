/*
 * Puts a library question as an alert whose two buttons pass false or true to the answer callback.
 * The function returned to the caller withdraws the question: it hands the dismissal to the main
 * thread and acts there only if the alert is still showing.
 */
#include "platform/photos/ui/PhotoLibraryAlerts.h"

#include <optional>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/controllers/AlertController.h"

namespace platform::photos {

std::function<void()> PhotoLibraryAlerts::ask(const PhotoLibraryQuestion& question,
                                              std::function<void(bool allowed)> answer) {
    auto alert = ui::AlertController::create(ui::AlertStyle::Alert, question.title, std::nullopt);
    if (question.tag != 0) alert->setTag(question.tag);
    // The callback is captured by value because the alert outlives this call.
    alert->addButton(question.refuse, ui::AlertActionStyle::Cancel, [answer](ui::AlertController&, int64_t) {
        if (answer) answer(false);
    });
    // A deletion is the one question whose allowing cannot be taken back.
    const auto allowStyle = question.kind == PhotoLibraryQuestion::Kind::Deletion ? ui::AlertActionStyle::Destructive
                                                                                  : ui::AlertActionStyle::Default;
    alert->addButton(question.allow, allowStyle, [answer](ui::AlertController&, int64_t) {
        if (answer) answer(true);
    });
    alert->show();
    return [alert] {
        performOnMain(
            [alert] {
                // Checked when the main thread runs this, since a person may have answered in the
                // meantime.
                if (alert->isVisible()) alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), false);
            },
            false);
    };
}

}  // namespace platform::photos
