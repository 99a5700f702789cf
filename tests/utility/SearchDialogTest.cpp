// The search dialog through SetFilterField and ShowSearchDataForm, driven headless: the dialog
// is filled by its controls' object names while it runs modally.
#include "UtilityEnvironment.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QHeaderView>
#include <gtest/gtest.h>

#include <vector>

using utilitytest::database;
using utilitytest::ModalScript;
using utilitytest::utility;

namespace {

class SearchDialogTest : public utilitytest::UtilityTest {};

// The object name by which the scripts pick the search dialog.
const QString kDialog = QStringLiteral("frmSearchData");
const QString kAllPeople = QStringLiteral("SELECT * FROM People");

// One row of the dialog as a user fills it: join ("AND"/"OR", ignored on the first row),
// field name, operator code, value.
struct Row {
    QString join;
    QString field;
    QString op;
    QString value;
};

// Finds a control by its object name. A missing one is recorded as a failure and returned as null,
// so callers have to check before using it.
template <typename T>
T* control(QDialog& dialog, const QString& name)
{
    T* found = dialog.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

// Selects by the item's data, not by its caption. A null combo box or unknown data changes nothing
// and returns false, which the caller turns into a failure.
bool choose(QComboBox* combo, const QString& data)
{
    const int index = combo ? combo->findData(data) : -1;
    if (index >= 0)
        combo->setCurrentIndex(index);
    return index >= 0;
}

void fill(QDialog& dialog, const std::vector<Row>& rows)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        // The controls are numbered from 1, so rows[0] goes to cboField1, cboOperator1 and
        // edtValue1.
        const QString n = QString::number(i + 1);
        if (i > 0) {
            // The dialog must add the row before its controls can be found. The first row has
            // nothing to be joined to.
            control<QPushButton>(dialog, "btnAdd")->click();
            EXPECT_TRUE(choose(control<QComboBox>(dialog, "cboJoin" + n), rows[i].join));
        }
        EXPECT_TRUE(choose(control<QComboBox>(dialog, "cboField" + n), rows[i].field)) << rows[i].field.toStdString();
        EXPECT_TRUE(choose(control<QComboBox>(dialog, "cboOperator" + n), rows[i].op)) << rows[i].op.toStdString();
        if (QLineEdit* value = control<QLineEdit>(dialog, "edtValue" + n))
            value->setText(rows[i].value);
    }
}

void click(QDialog& dialog, const char* button)
{
    if (QPushButton* b = control<QPushButton>(dialog, button))
        b->click();
}

// Keeps the order of the model's rows, so comparing the result checks the sorting as well as the
// selection.
std::vector<int> ids(const QSqlQueryModel& model)
{
    std::vector<int> result;
    for (int row = 0; row < model.rowCount(); ++row)
        result.push_back(model.record(row).value("Id").toInt());
    return result;
}

// Lists the data of the first field box, which are the field names, in the order offered.
QStringList offeredFields(QDialog& dialog)
{
    QStringList fields;
    if (QComboBox* combo = control<QComboBox>(dialog, "cboField1"))
        for (int i = 0; i < combo->count(); ++i)
            fields << combo->itemData(i).toString();
    return fields;
}

struct SearchCase {
    const char* title;
    QString base;
    std::vector<Row> rows;
    std::vector<int> expectedIds;
};

TEST_F(SearchDialogTest, OkOpensTheDataSetOnTheNarrowedStatement)
{
    // An unescaped % would match every name instead of only that of Id 5. Compared as text, an age
    // of 9 would pass for at least 20, since "9" sorts after "20". The condition also has to go
    // before an ORDER BY of the base statement, as SQL allows no WHERE after it.
    const std::vector<SearchCase> cases = {
        {"a value with a quote", kAllPeople, {{"", "Name", "=", "O'Brien"}}, {2}},
        {"contains a quote", kAllPeople, {{"", "Name", "contains", "'b"}}, {2}},
        {"a wildcard typed is a plain character", kAllPeople, {{"", "Name", "contains", "%"}}, {5}},
        {"numbers compare as numbers", kAllPeople, {{"", "City", "=", "Dublin"}, {"AND", "Age", ">=", "20"}}, {2}},
        {"OR", kAllPeople, {{"", "Name", "startswith", "O'"}, {"OR", "Age", "<", "20"}}, {2, 3, 4}},
        {"the base order is kept", "SELECT * FROM People ORDER BY Age DESC", {{"", "City", "<>", "Cork"}}, {5, 2, 1, 3}},
        {"rows without a value ask for nothing", "SELECT * FROM People WHERE City = 'Paris'", {{"", "Name", "=", ""}}, {1, 5}},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.title);
        QSqlQueryModel model;
        // The model starts with row 4 alone, a result no case expects, so a search that leaves the
        // model untouched cannot pass.
        model.setQuery("SELECT * FROM People WHERE Id = 4", database());

        ModalScript script(kDialog, [&](QDialog& dialog) {
            fill(dialog, c.rows);
            click(dialog, "btnOK");
            EXPECT_FALSE(dialog.isVisible()) << "the search failed";
        });
        utility().ShowSearchDataForm(&model, c.base.toUtf8().constData());

        EXPECT_TRUE(script.ran());
        EXPECT_EQ(ids(model), c.expectedIds);
    }
    // None of the searches, not even the one without a value, may bring up a message box.
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(SearchDialogTest, CancelAndDatabaseErrorsLeaveTheDataSetAsItWas)
{
    const struct {
        const char* title;
        const char* base;
        const char* button;
        // The number of message boxes expected. Anything above 0 also means that the dialog stays
        // open after the button.
        size_t boxes;
    } cases[] = {
        {"cancel", "SELECT * FROM People", "btnCancel", 0},
        {"an error is shown and keeps the dialog open", "SELECT * FROM NoSuchTable", "btnOK", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        QSqlQueryModel model;
        model.setQuery("SELECT * FROM People WHERE City = 'Dublin'", database());
        const QString statement = model.query().lastQuery();
        // The recorded messages add up over the cases, so each case counts from what was there
        // before it.
        const size_t shownBefore = messages.shown().size();

        bool openAfterButton = false;
        ModalScript script(kDialog, [&](QDialog& dialog) {
            fill(dialog, {{"", "Name", "=", "O'Brien"}});
            click(dialog, c.button);
            // The state is read before Cancel closes a dialog that stayed open. Without that
            // Cancel the failed search would leave the dialog waiting for input.
            openAfterButton = dialog.isVisible();
            if (openAfterButton)
                click(dialog, "btnCancel");
        });
        utility().ShowSearchDataForm(&model, c.base);

        EXPECT_TRUE(script.ran());
        EXPECT_EQ(openAfterButton, c.boxes > 0);
        // Both the statement and the rows must be unchanged, as a failed search could otherwise
        // leave the model with an empty result.
        EXPECT_EQ(model.query().lastQuery(), statement);
        EXPECT_EQ(ids(model), (std::vector<int>{2, 3}));
        const std::vector<qztest::ShownMessage> shown = messages.shown();
        ASSERT_EQ(shown.size(), shownBefore + c.boxes);
        if (c.boxes > 0) {
            EXPECT_TRUE(shown.back().messageText.startsWith("The search could not be run."))
                << shown.back().messageText.toStdString();
            EXPECT_TRUE(shown.back().messageText.contains("NoSuchTable"));
            EXPECT_EQ(shown.back().flags, 16);
        }
    }
}

TEST_F(SearchDialogTest, FilterFieldsAreLeftOutOfTheNextSearchOnly)
{
    QSqlQueryModel model;
    model.setQuery(kAllPeople, database());
    QStringList offered;
    // Each run overwrites offered, so it holds the fields of the latest dialog.
    const auto readFields = [&](QDialog& dialog) { offered = offeredFields(dialog); };

    // Names the data set does not have are ignored; binary fields are never offered.
    utility().SetFilterField("City, NoSuchField,age");
    {
        // The block ends this script before the next one is set up for the same dialog name.
        ModalScript script(kDialog, readFields);
        utility().ShowSearchDataForm(&model, "SELECT * FROM People");
        EXPECT_TRUE(script.ran());
    }
    // City and age are left out despite the space after the comma and the lower-case spelling.
    EXPECT_EQ(offered, QStringList({"Id", "Name"}));

    {
        // SetFilterField is not called again, so all four fields must be back.
        ModalScript script(kDialog, readFields);
        utility().ShowSearchDataForm(&model, "SELECT * FROM People");
        EXPECT_TRUE(script.ran());
    }
    EXPECT_EQ(offered, QStringList({"Id", "Name", "City", "Age"}));
}

TEST_F(SearchDialogTest, GridKeepsItsColumnLayoutAfterASearch)
{
    QSqlQueryModel model;
    model.setQuery(kAllPeople, database());
    QTableView view;
    view.setModel(&model);
    // moveSection takes display positions and resizeSection a column index: the fourth column goes
    // to the front, and the second, wherever it is shown, becomes 211 wide.
    view.horizontalHeader()->moveSection(3, 0);
    view.horizontalHeader()->resizeSection(1, 211);
    const QByteArray before = view.horizontalHeader()->saveState();

    ModalScript script(kDialog, [](QDialog& dialog) {
        fill(dialog, {{"", "City", "=", "Paris"}});
        click(dialog, "btnOK");
    });
    utility().ShowSearchDataForm(&model, kAllPeople.toUtf8().constData());

    ASSERT_TRUE(script.ran());
    // Shows that the search really replaced the rows, without which an unchanged header would mean
    // nothing.
    EXPECT_EQ(ids(model), (std::vector<int>{1, 5}));
    // The saved state covers order, widths, hidden columns and the sort indicator, so a change in
    // one of them fails the comparison.
    EXPECT_EQ(view.horizontalHeader()->saveState(), before);
}

} // namespace
