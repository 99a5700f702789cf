/*
 * Adapts the general record window to the DefineString table. stringTable() describes the table,
 * its statements and its grid to MasterDataWindow, and the constructor adds the function buttons
 * and two text fields before it opens the records. When a string is added, the checked button
 * decides the prefix that storedKey() puts before the typed identifier; in other modes the buttons
 * are disabled.
 */
#include "TfrmDefineString.h"

#include "BasicPlugin.h"

#include "qz/Binders.h"
#include "qz/CharacterLimit.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QHBoxLayout>

namespace qz::basic {

namespace {

// The identifier the user types; a stored key has the function's prefix in front.
constexpr int kIdentifierLength = 20;
// One character more than the identifier, for the prefix: 20 typed characters after an "L" make a
// key of 21.
constexpr int kStoredKeyLength = kIdentifierLength + 1;

records::RecordTable stringTable()
{
    records::RecordTable t;
    t.table = QStringLiteral("DefineString");
    t.keyColumn = QStringLiteral("StringID");
    t.baseSelect = QStringLiteral("SELECT StringID, StringName, UserID FROM DefineString ORDER BY StringID");
    t.searchSelect = QStringLiteral("SELECT StringID, StringName, UserID FROM DefineString");
    t.layoutKey = QStringLiteral("DefineString");
    t.programCode = QString::fromLatin1(kStringProgram);
    t.duplicateKey = "StringIDDouble";
    t.gridColumns = {QStringLiteral("StringID"), QStringLiteral("StringName")};
    t.languageSection = kBasicSection;
    return t;
}

} // namespace

TfrmDefineString::TfrmDefineString(QSqlDatabase db, int rights, QWidget* parent)
    : MasterDataWindow(stringTable(), std::move(db), rights, parent)
{
    setObjectName(QStringLiteral("frmDefineString"));
    setWindowTitle(tr("Common String Establish"));
    resize(620, 440);
    // The function first: it gives the prefix of the identifier typed below it.
    m_functions = new QGroupBox(tr("String Function"), dataPage());
    m_functions->setObjectName(QStringLiteral("rgFunction"));
    auto* buttons = new QHBoxLayout(m_functions);
    const auto addButton = [&](const char* name, const QString& caption) {
        auto* button = new QRadioButton(caption, m_functions);
        button->setObjectName(QLatin1String(name));
        buttons->addWidget(button);
        return button;
    };
    m_common = addButton("rabComm", tr("Common"));
    m_overtime = addButton("rabOvertime", tr("Overtime"));
    m_leave = addButton("rabLeave", tr("Leave"));
    m_mailMark = addButton("rabMailMark", tr("Mail Mark"));
    buttons->addStretch();
    m_common->setChecked(true);
    addDataRow(nullptr, m_functions);
    addTextField("lblStringID", "edStringID", QStringLiteral("StringID"), kStoredKeyLength, "PleaseInputStringID");
    addTextField("lblStringName", "edStringName", QStringLiteral("StringName"), 80, "PleaseInputStringName");

    // Opened last, when the buttons and fields exist: modeEntered() and chosenFunction() use the
    // buttons without testing for null.
    openRecords();
    grid()->horizontalHeader()->setStretchLastSection(true);
}

StringFunction TfrmDefineString::chosenFunction() const
{
    if (m_overtime->isChecked())
        return StringFunction::Overtime;
    if (m_leave->isChecked())
        return StringFunction::Leave;
    if (m_mailMark->isChecked())
        return StringFunction::MailMark;
    // Common is also the answer when none of the buttons is checked.
    return StringFunction::Common;
}

QString TfrmDefineString::storedKey(const QString& typedKey) const
{
    // With Leave checked and "05" typed this gives "L05".
    return stringKey(chosenFunction(), typedKey);
}

std::vector<std::pair<QString, QVariant>> TfrmDefineString::extraValues() const
{
    // The statements select UserID, but the data page has no field for it, so its value is
    // supplied here.
    return {{QStringLiteral("UserID"), QString()}};
}

void TfrmDefineString::modeEntered(records::Mode mode)
{
    // The function only forms the key of a new string: a stored key is shown whole (prefix
    // included) and is not changed by an edit.
    const bool adding = mode == records::Mode::Add;
    // While adding, the limit leaves room for the prefix. In the other modes the box shows the
    // whole key, and the shorter limit would not hold a key of 21 characters.
    qz::holdToCharacters(keyEdit(), adding ? kIdentifierLength : kStoredKeyLength);
    m_functions->setEnabled(adding);
}

void TfrmDefineString::btnSearchClick()
{
    if (mode() == records::Mode::View && qz::SetFilterField)
        qz::SetFilterField("StringKey,UserID");
    MasterDataWindow::btnSearchClick();
}

void TfrmDefineString::btnOutputClick()
{
    sound(qz::PlaySoundOk);
    if (qz::SelectReportLanguage)
        qz::SelectReportLanguage(kBasicSection);
    // The report runs its own statement in key order, so a search or another order in the grid
    // does not change what is printed.
    if (qz::ShowReport)
        qz::ShowReport("DefineString.frf", "SELECT StringID, StringName FROM DefineString ORDER BY StringID");
}

} // namespace qz::basic
