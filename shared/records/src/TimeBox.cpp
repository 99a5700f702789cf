#include "qz/records/TimeBox.h"

#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <algorithm>

namespace qz::records {

namespace {

// A masked box shows its blanks as text, so a click places the cursor where it landed, past the
// first digit's place or past the end, where typed digits go astray or are dropped. Once the
// click is done, an empty box takes the cursor back to its start.
class EmptyBoxCursor : public QObject {
public:
    explicit EmptyBoxCursor(QLineEdit* edit) : QObject(edit), m_edit(edit) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_edit && event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !hasDigit(m_edit->text()))
            m_edit->setCursorPosition(0);
        return false;
    }

private:
    static bool hasDigit(const QString& text)
    {
        return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
    }

    QLineEdit* m_edit;
};

} // namespace

void setTimeMask(QLineEdit* edit, const QString& mask)
{
    edit->setInputMask(mask);
    edit->installEventFilter(new EmptyBoxCursor(edit));
}

} // namespace qz::records
