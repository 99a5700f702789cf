#include "qz/records/DateBox.h"

#include <QDateEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace qz::records {

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// A date box rejects a digit typed over its whole text (the digit alone is no date), and it moves
// to the next section by itself once a section is full, so the separator typed next skips a
// further section. The filter starts a typed date at the first section and drops that separator.
class WholeDateTyping : public QObject {
public:
    explicit WholeDateTyping(QDateEdit* box) : QObject(box), m_box(box) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_box || event->type() != QEvent::KeyPress)
            return false;
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        const QChar key = typed.size() == 1 ? typed.at(0) : QChar();
        if (key.isDigit()) {
            const QLineEdit* line = m_box->findChild<QLineEdit*>();
            if (line && line->hasSelectedText() && line->selectedText() == line->text())
                m_box->setSelectedSection(m_box->sectionAt(0));
            m_digitSection = m_box->currentSection();
            return false;
        }
        const bool passedOver = key.isPunct() && m_digitSection != QDateTimeEdit::NoSection
            && m_box->currentSection() != m_digitSection;
        m_digitSection = QDateTimeEdit::NoSection;
        return passedOver;
    }

private:
    QDateEdit* m_box;
    QDateTimeEdit::Section m_digitSection = QDateTimeEdit::NoSection;
};

} // namespace

void setupDateBox(QDateEdit* box)
{
    box->setCalendarPopup(true);
    box->setDisplayFormat(kDateFormat);
    box->installEventFilter(new WholeDateTyping(box));
}

QString dateText(const QDate& date)
{
    return date.toString(kDateFormat);
}

} // namespace qz::records
