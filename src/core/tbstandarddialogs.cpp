/*
 * Shows the colour dialog or, between setTestAnswers and clearTestAnswers, answers from a queue of
 * strings instead.
 */
#include "core/tbstandarddialogs.h"

namespace {

bool answering = false;
QStringList answers;

// The next in-process answer; an empty one when none is left.
QString nextAnswer()
{
    return answers.isEmpty() ? QString() : answers.takeFirst();
}

}  // namespace

QColor TBStandardDialogs::getColor(const QColor& initial, QWidget* parent, const QString& title,
                                   QColorDialog::ColorDialogOptions options)
{
    if (answering) {
        const QString answer = nextAnswer();
        // QColorDialog also returns an invalid colour on cancel, so an empty answer or a used-up
        // queue reads as cancelling.
        return answer.isEmpty() ? QColor() : QColor(answer);
    }
    return QColorDialog::getColor(initial, parent, title, options);
}

void TBStandardDialogs::setTestAnswers(const QStringList& list)
{
    // Stays set after the list runs out, so no dialog opens before clearTestAnswers.
    answering = true;
    answers = list;
}

void TBStandardDialogs::clearTestAnswers()
{
    answering = false;
    answers.clear();
}
