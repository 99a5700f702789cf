#include "AttendanceWindowFixture.h"

#include "EngineDatabase.h"
#include "LoginDriver.h"

#include "PasswordHash.h"
#include "UserStore.h"

#include "qz/Binders.h"
#include "qz/ExportTypes.h"
#include "qz/Loader.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFile>
#include <QMouseEvent>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QTimer>

#include <dlfcn.h>

namespace attendancetest {

namespace {

const QString kConnection = QStringLiteral("attendance_window_tests");

} // namespace

void AttendanceWindowTest::SetUp()
{
    folder = std::make_unique<qztest::ProgramFolder>();
    folder->copyFromApp({"QZCommon.so", "QZLanguage.so", "QZUserRight.so", "QZCom.so", "QZUtility.so",
                         "QZTimeAttendanceAbsence.so", "QZLanguage.ini", "Language", "Report"});
    folder->copyFile(qztest::appDir() + "QZSource.db", "KELMAR.db");
    folder->writeFile("QZMain.ini", "[System]\nPlaySound=0\n");
    script = std::make_unique<qztest::MessageScript>();
    const QString path = folder->path();
    ASSERT_TRUE(qz::LoadOutsideLibraries(path));
    db = QSqlDatabase::addDatabase("QSQLITE", kConnection);
    db.setDatabaseName(path + "KELMAR.db");
    ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    for (void* module : {qz::g_modules.common, qz::g_modules.language, qz::g_modules.userRight, qz::g_modules.com,
                         qz::g_modules.utility}) {
        auto lend = reinterpret_cast<qz::types::SetADOConnection_t>(dlsym(module, "SetADOConnection"));
        ASSERT_NE(lend, nullptr);
        lend(&db);
    }
    m_plugin = std::make_unique<qztest::Library>(path + "QZTimeAttendanceAbsence.so");
    ASSERT_TRUE(m_plugin->loaded()) << m_plugin->error();
    auto bind = m_plugin->symbol<qz::types::SetGlobalFunction_t>("SetGlobalFunction");
    ASSERT_EQ(bind(qz::g_modules.common, qz::g_modules.language, qz::g_modules.userRight, qz::g_modules.com,
                   qz::g_modules.utility, 12345),
              1);
    ASSERT_EQ(m_plugin->symbol<qz::types::SetADOConnection_t>("SetADOConnection")(&db), 1);
    logIn("ShowLoginForm", "admin", "first start");
}

void AttendanceWindowTest::TearDown()
{
    for (const qztest::ShownMessage& box : script->shown())
        EXPECT_NE(box.messageText, box.message) << "no text for " << box.message.toStdString();
    EXPECT_EQ(script->pendingAnswers(), 0) << "every scripted answer was taken by a box";
    // The library's windows go before the library does.
    QList<QPointer<QWidget>> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName().startsWith("frm"))
            windows << widget;
    for (const QPointer<QWidget>& widget : windows)
        delete widget.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_plugin.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    qz::FreeOutsideLibraries();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(kConnection);
    script.reset();
    folder.reset();
}

void AttendanceWindowTest::logIn(const char* entry, const QString& id, const QString& password)
{
    qztest::LoginDriver driver(id, password, id);
    auto login = reinterpret_cast<int (*)()>(dlsym(qz::g_modules.userRight, entry));
    ASSERT_NE(login, nullptr);
    ASSERT_EQ(login(), 1);
    ASSERT_EQ(QString::fromUtf8(qz::GetLoginUserID()), id);
}

void AttendanceWindowTest::logInUser(const QString& id, const std::vector<std::pair<QString, int>>& rights,
                                     const QStringList& departments)
{
    const QString password = QStringLiteral("secret words");
    const std::optional<QByteArray> hash = qz::userright::hashPassword(qz::userright::SecretBytes(QString(password)));
    ASSERT_TRUE(hash.has_value());
    ASSERT_EQ(qz::userright::UserStore(db).addUser({id, id, *hash, false}), qz::userright::UserChange::Done);
    for (const auto& [code, mask] : rights) {
        QSqlQuery query(db);
        query.prepare("INSERT INTO UserRight (UserID, ProgramCode, RightMask) VALUES (?, ?, ?)");
        query.addBindValue(id);
        query.addBindValue(code);
        query.addBindValue(mask);
        ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
    }
    for (const QString& department : departments) {
        QSqlQuery query(db);
        query.prepare("INSERT INTO UserRightDept (UserID, DepartmentNo) VALUES (?, ?)");
        query.addBindValue(id);
        query.addBindValue(department);
        ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
    }
    logIn("ShowReLoginForm", id, password);
}

int AttendanceWindowTest::run(const char* entry)
{
    auto export_ = m_plugin->symbol<int (*)()>(entry);
    EXPECT_NE(export_, nullptr) << entry;
    return export_ ? export_() : -1;
}

int AttendanceWindowTest::runModal(const char* entry, const std::function<void(QWidget*)>& drive)
{
    bool driven = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        EXPECT_NE(dialog, nullptr) << "no modal window";
        if (!dialog)
            return;
        driven = true;
        QPointer<QDialog> guard(dialog);
        drive(dialog);
        if (guard && guard->isVisible())
            guard->reject();
    });
    const int result = run(entry);
    EXPECT_TRUE(driven);
    return result;
}

int AttendanceWindowTest::checkFormStatus()
{
    return m_plugin->symbol<qz::types::CheckFormStatus_t>("CheckFormStatus")();
}

QWidget* AttendanceWindowTest::window(const char* objectName) const
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String(objectName) && widget->isVisible())
            return widget;
    return nullptr;
}

void AttendanceWindowTest::closeWindow(QWidget* form)
{
    ASSERT_NE(form, nullptr);
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void AttendanceWindowTest::exec(const QString& sql)
{
    QSqlQuery query(db);
    ASSERT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
}

void AttendanceWindowTest::runScriptFile(const QString& path)
{
    QString error;
    ASSERT_TRUE(qztest::runScript(db, qztest::readTextFile(path), &error)) << error.toStdString();
}

QStringList AttendanceWindowTest::rows(const QString& sql)
{
    QString error;
    const QStringList result = qztest::queryRows(db, sql, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return result;
}

QStringList AttendanceWindowTest::shownMessages() const
{
    QStringList keys;
    for (const qztest::ShownMessage& box : script->shown())
        keys << box.message;
    return keys;
}

void click(QWidget* form, const char* name)
{
    auto* button = form ? form->findChild<QAbstractButton*>(QLatin1String(name)) : nullptr;
    ASSERT_NE(button, nullptr) << name;
    ASSERT_TRUE(button->isEnabled()) << name;
    ASSERT_TRUE(button->isVisibleTo(form)) << name;
    button->click();
}

bool enabled(QWidget* form, const char* name)
{
    auto* button = form->findChild<QAbstractButton*>(QLatin1String(name));
    EXPECT_NE(button, nullptr) << name;
    return button && button->isEnabled();
}

void setDate(QWidget* form, const char* name, const QDate& date)
{
    auto* picker = form ? form->findChild<QDateEdit*>(QLatin1String(name)) : nullptr;
    ASSERT_NE(picker, nullptr) << name;
    ASSERT_TRUE(picker->isEnabled()) << name;
    picker->setDate(date);
}

void chooseItem(QWidget* form, const char* name, int index)
{
    auto* box = form ? form->findChild<QComboBox*>(QLatin1String(name)) : nullptr;
    ASSERT_NE(box, nullptr) << name;
    ASSERT_LT(index, box->count());
    box->setCurrentIndex(index);
    emit box->activated(index);
}

QStringList items(QWidget* form, const char* name)
{
    auto* box = form ? form->findChild<QComboBox*>(QLatin1String(name)) : nullptr;
    EXPECT_NE(box, nullptr) << name;
    QStringList result;
    for (int i = 0; box && i < box->count(); ++i)
        result << box->itemText(i);
    return result;
}

namespace {

QTableView* findGrid(QWidget* form, const char* name)
{
    auto* grid = form ? form->findChild<QTableView*>(QLatin1String(name)) : nullptr;
    EXPECT_NE(grid, nullptr) << name;
    return grid;
}

int fieldColumn(QTableView* grid, const QString& field)
{
    auto* query = qobject_cast<QSqlQueryModel*>(grid->model());
    return query ? query->record().indexOf(field) : -1;
}

} // namespace

QStringList gridColumn(QWidget* form, const char* gridName, const QString& field)
{
    QStringList values;
    QTableView* grid = findGrid(form, gridName);
    const int column = grid ? fieldColumn(grid, field) : -1;
    EXPECT_GE(column, 0) << field.toStdString();
    if (column < 0)
        return values;
    while (grid->model()->canFetchMore(QModelIndex()))
        grid->model()->fetchMore(QModelIndex());
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        values << grid->model()->index(row, column).data().toString().trimmed();
    return values;
}

QStringList gridTitles(QWidget* form, const char* gridName)
{
    QStringList titles;
    QTableView* grid = findGrid(form, gridName);
    for (int column = 0; grid && column < grid->model()->columnCount(); ++column)
        if (!grid->isColumnHidden(column))
            titles << grid->model()->headerData(column, Qt::Horizontal).toString();
    return titles;
}

void clickCell(QWidget* form, const char* gridName, int row, const QString& field)
{
    QTableView* grid = findGrid(form, gridName);
    ASSERT_NE(grid, nullptr);
    const int column = fieldColumn(grid, field);
    ASSERT_GE(column, 0) << field.toStdString();
    grid->scrollTo(grid->model()->index(row, column));
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    ASSERT_TRUE(cell.isValid());
    const QPointF at = cell.center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid->viewport(), &event);
    }
}

} // namespace attendancetest
