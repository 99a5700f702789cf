/*
 * Builds a modal dialog of condition rows and turns them into SearchCondition values for a
 * callback. The constructor lays out the fixed controls and makes the first row; addRow and
 * removeRow then grow and shrink m_rows at its end. OK goes through runSearch, which hands
 * conditions() to the callback and closes the dialog only when that returns true. Combo captions
 * are for display, while conditions() reads the data stored with the chosen items.
 */
#include "SearchDataForm.h"

#include "UtilityRuntime.h"

#include "qz/Binders.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <iterator>

namespace qz::utility {

namespace {
// This is the order shown in the operator combos. The constructor fills m_operatorTexts in the
// same order, so addRow can pair text and code by index.
constexpr SearchOperator kOperators[] = {
    SearchOperator::Equal,       SearchOperator::NotEqual,       SearchOperator::Less,
    SearchOperator::LessOrEqual, SearchOperator::Greater,        SearchOperator::GreaterOrEqual,
    SearchOperator::Contains,    SearchOperator::StartsWith,
};

const QString kAnd = QStringLiteral("AND");
const QString kOr = QStringLiteral("OR");

// The caption of a field: the language library's table text, else the name itself.
QString fieldCaption(const QString& name)
{
    // GetTableNameString is a function pointer that may be null; the caption then stays empty and
    // the field name is shown, as it is when the library gives no text.
    const QByteArray utf8 = name.toUtf8();
    const QString caption = qz::GetTableNameString ? QString::fromUtf8(qz::GetTableNameString(utf8.constData()))
                                                   : QString();
    return caption.isEmpty() ? name : caption;
}

QLabel* heading(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}
} // namespace

SearchDataForm::SearchDataForm(const QSqlRecord& fields, RunSearch run, QWidget* parent)
    : QDialog(parent)
    , m_fields(fields)
    , m_run(std::move(run))
    , m_grid(new QGridLayout)
    , m_delete(new QPushButton(QStringLiteral("Remove condition"), this))
{
    setObjectName(QStringLiteral("frmSearchData"));
    setWindowTitle(QStringLiteral("Search"));
    setModal(true);

    for (const SearchOperator op : kOperators) {
        switch (op) {
        case SearchOperator::Contains:
            m_operatorTexts << messageText(this, "OperatorContains", QStringLiteral("contains"));
            break;
        case SearchOperator::StartsWith:
            m_operatorTexts << messageText(this, "OperatorStartsWith", QStringLiteral("starts with"));
            break;
        default:
            m_operatorTexts << operatorCode(op);
            break;
        }
    }
    m_andText = messageText(this, "JoinAnd", kAnd);
    m_orText = messageText(this, "JoinOr", kOr);

    m_grid->addWidget(heading(QStringLiteral("lblField"), QStringLiteral("Field"), this), 0, 1);
    m_grid->addWidget(heading(QStringLiteral("lblOperator"), QStringLiteral("Condition"), this), 0, 2);
    m_grid->addWidget(heading(QStringLiteral("lblValue"), QStringLiteral("Value"), this), 0, 3);
    m_grid->setColumnStretch(3, 1);

    auto* add = new QPushButton(QStringLiteral("Add condition"), this);
    add->setObjectName(QStringLiteral("btnAdd"));
    connect(add, &QPushButton::clicked, this, &SearchDataForm::addRow);
    m_delete->setObjectName(QStringLiteral("btnDelete"));
    connect(m_delete, &QPushButton::clicked, this, &SearchDataForm::removeRow);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &SearchDataForm::runSearch);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* rowButtons = new QHBoxLayout;
    rowButtons->addWidget(add);
    rowButtons->addWidget(m_delete);
    rowButtons->addStretch();
    rowButtons->addWidget(ok);
    rowButtons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(m_grid);
    layout->addStretch();
    layout->addLayout(rowButtons);

    // The operator and join texts must be ready before this call, because addRow reads them. It
    // precedes localise so that the first row exists when localise runs.
    addRow();
    localise(this);
}

// Appends a row whose number is also its grid row, as the headings take grid row 0. With two rows
// present the new one is number 3, with cboField3 and edtValue3 in grid row 3. Since removeRow
// takes only the last row, numbers stay gapless and no name occurs twice.
void SearchDataForm::addRow()
{
    const int number = int(m_rows.size()) + 1;
    const QString suffix = QString::number(number);
    Row row;
    // The first row keeps a null join, which conditions() checks before reading it.
    if (number > 1) {
        row.join = new QComboBox(this);
        row.join->setObjectName(QStringLiteral("cboJoin") + suffix);
        row.join->addItem(m_andText, kAnd);
        row.join->addItem(m_orText, kOr);
        m_grid->addWidget(row.join, number, 0);
    }
    row.field = new QComboBox(this);
    row.field->setObjectName(QStringLiteral("cboField") + suffix);
    for (int i = 0; i < m_fields.count(); ++i)
        row.field->addItem(fieldCaption(m_fields.fieldName(i)), m_fields.fieldName(i));
    row.op = new QComboBox(this);
    row.op->setObjectName(QStringLiteral("cboOperator") + suffix);
    for (size_t i = 0; i < std::size(kOperators); ++i)
        row.op->addItem(m_operatorTexts[int(i)], operatorCode(kOperators[i]));
    row.value = new QLineEdit(this);
    row.value->setObjectName(QStringLiteral("edtValue") + suffix);
    m_grid->addWidget(row.field, number, 1);
    m_grid->addWidget(row.op, number, 2);
    m_grid->addWidget(row.value, number, 3);
    m_rows.push_back(row);
    m_delete->setEnabled(m_rows.size() > 1);
    row.value->setFocus();
}

void SearchDataForm::removeRow()
{
    if (m_rows.size() <= 1)
        return;
    // The copy keeps the widget pointers after pop_back. Deleting a widget also takes it out of
    // its parent and the grid, so addRow can use the same grid row and names again.
    const Row row = m_rows.back();
    m_rows.pop_back();
    delete row.join;
    delete row.field;
    delete row.op;
    delete row.value;
    m_delete->setEnabled(m_rows.size() > 1);
}

std::vector<SearchCondition> SearchDataForm::conditions() const
{
    // A row without a value asks for nothing; with no row left the whole base statement runs.
    std::vector<SearchCondition> result;
    for (const Row& row : m_rows) {
        // Trimming only decides whether the row counts; the value is passed on as typed. A skipped
        // row takes its join with it: "a = 1", "OR b = (blank)", "AND c = 3" gives a and c linked
        // by AND.
        if (row.value->text().trimmed().isEmpty())
            continue;
        SearchCondition condition;
        condition.join = row.join && row.join->currentData().toString() == kOr ? SearchJoin::Or
                                                                               : SearchJoin::And;
        condition.field = row.field->currentData().toString();
        condition.op = operatorFromCode(row.op->currentData().toString()).value_or(SearchOperator::Equal);
        condition.value = row.value->text();
        result.push_back(condition);
    }
    return result;
}

void SearchDataForm::runSearch()
{
    // m_run must hold a callable, since calling an empty std::function throws.
    if (m_run(conditions()))
        accept();
}

} // namespace qz::utility
