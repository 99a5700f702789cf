#pragma once
// QZHolder as the main program runs it (see PluginFixture.h).
#include "PluginFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

namespace personneltest {

using namespace qztest;

class PersonnelTest : public qztest::PluginTest {
protected:
    PersonnelTest() : PluginTest(QStringLiteral("QZHolder.so")) {}
};

// A text pasted into a box of the holder window and what its column keeps: whole characters up to
// the column's length, a character outside the basic plane counting once.
struct PastedText {
    const char* box;
    const char* column;
    QString pasted;
    QString kept;
};

inline std::vector<PastedText> pastedHolderTexts()
{
    const QString grin = QString::fromUtf8("\xF0\x9F\x98\x80");
    return {
        {"edNo", "HolderNo", "H" + grin.repeated(5), "H" + grin.repeated(5)},
        {"edName", "HolderName", "a" + grin.repeated(20), "a" + grin.repeated(20)},
        {"edDescription", "Description", "a" + grin.repeated(40), "a" + grin.repeated(39)},
        {"edDefinable1", "Definable1", QString(9, u'x') + grin.repeated(6), QString(9, u'x') + grin.repeated(6)},
        {"edDefinable2", "Definable2", grin.repeated(21), grin.repeated(20)},
    };
}

// Adds a holder by pasting the texts into the boxes of the holder window, then OK.
inline void addHolderByPasting(QWidget* form, const std::vector<PastedText>& texts)
{
    click(form, "btnAdd");
    for (const PastedText& text : texts)
        pasteOverAll(form, text.box, text.pasted);
    click(form, "btnOk");
}

// Clicks a button that opens a file dialog and chooses the file there (an empty path cancels).
inline void chooseFile(QWidget* form, const char* button, const QString& path)
{
    whenModal([path](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->done(QDialog::Accepted); // as its button does, without the overwrite question
    });
    click(form, button);
}

// Chooses an item of a combo box as the user's pick does.
inline void chooseItem(QWidget* form, const char* name, int index)
{
    auto* box = form ? form->findChild<QComboBox*>(QLatin1String(name)) : nullptr;
    ASSERT_NE(box, nullptr) << name;
    ASSERT_LT(index, box->count());
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// Shows a page of the holder import and export window as a click on its tab does.
inline void showPage(QWidget* form, int index)
{
    auto* tabs = form->findChild<QTabWidget*>("pgcHolder");
    ASSERT_NE(tabs, nullptr);
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    ASSERT_EQ(tabs->currentIndex(), index);
}

// Leaves only the holder number and name in the field list of that window, by clicks on the
// other boxes.
inline void keepNumberAndName(QWidget* form)
{
    for (const char* item : {"chkEmail", "chkBirthday", "chkStartDate", "chkExpiredDate", "chkDefinable1",
                             "chkDefinable2", "chkDescription"})
        click(form, item);
}

} // namespace personneltest
