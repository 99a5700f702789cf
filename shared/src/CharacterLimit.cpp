#include "qz/CharacterLimit.h"

#include "qz/WholeCharacters.h"

#include <QLineEdit>
#include <QPointer>
#include <QValidator>

#include <algorithm>

namespace qz {

namespace {

// Cuts the text of a box to its length before the box takes it: the line edit hands the whole
// new text with the cursor after what was inserted, so the characters before the cursor that do
// not fit are the ones typed or pasted.
class CharacterLimit : public QValidator {
public:
    CharacterLimit(int count, QValidator* judge, QObject* parent) : QValidator(parent), m_count(count), m_judge(judge) {}

    void setCount(int count) { m_count = count; }

    State validate(QString& input, int& pos) const override
    {
        if (characterCount(input) > m_count) {
            const QString after = input.mid(pos);
            const qsizetype room = m_count - characterCount(after);
            if (room < 0) {
                input = leftCharacters(input, m_count);
            } else {
                input = leftCharacters(input.left(pos), room) + after;
                pos = int(input.size() - after.size());
            }
            pos = std::min(pos, int(input.size()));
        }
        return m_judge ? m_judge->validate(input, pos) : Acceptable;
    }

private:
    int m_count;
    QPointer<QValidator> m_judge;
};

} // namespace

void holdToCharacters(QLineEdit* box, int count)
{
    // Room for count characters of two units each; the validator holds the count itself. A cut
    // of the box's own inside a pair leaves more than count characters, so that half goes too.
    box->setMaxLength(2 * count);
    auto* judge = const_cast<QValidator*>(box->validator());
    if (auto* limit = dynamic_cast<CharacterLimit*>(judge))
        limit->setCount(count); // a box whose length changes with its mode
    else
        box->setValidator(new CharacterLimit(count, judge, box));
}

} // namespace qz
