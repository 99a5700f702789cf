#include "ParameterWindowFixture.h"

#include "LoginDriver.h"

#include "PasswordHash.h"
#include "UserStore.h"

#include "qz/Binders.h"
#include "qz/ExportTypes.h"
#include "qz/Loader.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include <dlfcn.h>

namespace parameterstest {

namespace {

const QString kConnection = QStringLiteral("parameter_windows");

void visit(QTreeWidgetItem* item, int depth, QStringList& texts)
{
    texts << QString(depth * 2, u' ') + item->text(0);
    for (int i = 0; i < item->childCount(); ++i)
        visit(item->child(i), depth + 1, texts);
}

} // namespace

void ParameterWindowTest::SetUp()
{
    folder = std::make_unique<qztest::ProgramFolder>();
    folder->copyFromApp({"QZCommon.so", "QZLanguage.so", "QZUserRight.so", "QZCom.so", "QZUtility.so",
                         "QZTimeAttendanceParameter.so", "QZLanguage.ini", "Language", "Report"});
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
    m_plugin = std::make_unique<qztest::Library>(path + "QZTimeAttendanceParameter.so");
    ASSERT_TRUE(m_plugin->loaded()) << m_plugin->error();
    auto bind = m_plugin->symbol<qz::types::SetGlobalFunction_t>("SetGlobalFunction");
    ASSERT_EQ(bind(qz::g_modules.common, qz::g_modules.language, qz::g_modules.userRight, qz::g_modules.com,
                   qz::g_modules.utility, 0),
              1);
    ASSERT_EQ(m_plugin->symbol<qz::types::SetADOConnection_t>("SetADOConnection")(&db), 1);
    logIn("ShowLoginForm", "admin", "first start");
}

void ParameterWindowTest::TearDown()
{
    if (script) {
        for (const qztest::ShownMessage& box : script->shown())
            EXPECT_NE(box.messageText, box.message) << "no text for " << box.message.toStdString();
    }
    // The library's windows go before the library does.
    QList<QPointer<QWidget>> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName().startsWith("frm"))
            windows << widget;
    for (const QPointer<QWidget>& widget : windows)
        delete widget.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_plugin.reset();
    qz::FreeOutsideLibraries();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(kConnection);
    script.reset();
    folder.reset();
}

void ParameterWindowTest::logIn(const char* entry, const QString& id, const QString& password)
{
    qztest::LoginDriver driver(id, password, id);
    auto login = reinterpret_cast<int (*)()>(dlsym(qz::g_modules.userRight, entry));
    ASSERT_NE(login, nullptr);
    ASSERT_EQ(login(), 1);
    ASSERT_EQ(QString::fromUtf8(qz::GetLoginUserID()), id);
}

void ParameterWindowTest::logInUser(const QString& id, const std::vector<std::pair<QString, int>>& rights)
{
    const QString password = QStringLiteral("secret words");
    const std::optional<QByteArray> hash = qz::userright::hashPassword(qz::userright::SecretBytes(QString(password)));
    ASSERT_TRUE(hash.has_value());
    ASSERT_EQ(qz::userright::UserStore(db).addUser({id, id, *hash, false}), qz::userright::UserChange::Done);
    for (const auto& [code, mask] : rights)
        ASSERT_TRUE(exec("INSERT INTO UserRight (UserID, ProgramCode, RightMask) VALUES (?, ?, ?)", {id, code, mask}));
    logIn("ShowReLoginForm", id, password);
}

int ParameterWindowTest::run(const char* entry)
{
    auto export_ = m_plugin->symbol<int (*)()>(entry);
    EXPECT_NE(export_, nullptr) << entry;
    return export_ ? export_() : -1;
}

int ParameterWindowTest::checkFormStatus()
{
    return m_plugin->symbol<qz::types::CheckFormStatus_t>("CheckFormStatus")();
}

QWidget* ParameterWindowTest::window(const char* objectName) const
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String(objectName) && widget->isVisible())
            return widget;
    return nullptr;
}

void ParameterWindowTest::closeWindow(QWidget* window)
{
    ASSERT_NE(window, nullptr);
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool ParameterWindowTest::exec(const QString& sql, const QVariantList& values)
{
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    const bool done = query.exec();
    EXPECT_TRUE(done) << sql.toStdString() << ": " << query.lastError().text().toStdString();
    return done;
}

QStringList ParameterWindowTest::rows(const QString& sql)
{
    QStringList result;
    QSqlQuery query(db);
    EXPECT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
    while (query.next()) {
        QStringList columns;
        for (int i = 0; i < query.record().count(); ++i)
            columns << (query.value(i).isNull() ? QStringLiteral("NULL") : query.value(i).toString());
        result << columns.join('|');
    }
    return result;
}

QString ParameterWindowTest::value(const QString& sql)
{
    const QStringList found = rows(sql);
    return found.isEmpty() ? QString() : found.front();
}

void ParameterWindowTest::addDepartment(const QString& number, const QString& name)
{
    exec("INSERT INTO DepartmentData (DepartmentNo, DepartmentName, Description, UnderNo) VALUES (?, ?, '', '')",
         {number, name});
}

void ParameterWindowTest::addHolder(const QString& number, const QString& name, const QString& department,
                                    const QDate& start, const QString& email)
{
    exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard, StartDate, Email) VALUES (?, ?, ?, 1, ?, ?)",
         {number, name, department, start, email.isNull() ? QStringLiteral("") : email});
}

QStringList ParameterWindowTest::shownMessages() const
{
    QStringList keys;
    for (const qztest::ShownMessage& box : script->shown())
        keys << box.message;
    return keys;
}

QString ParameterWindowTest::lastMessage() const
{
    const QStringList keys = shownMessages();
    return keys.isEmpty() ? QString() : keys.back();
}

void setText(QWidget* form, const char* name, const QString& value)
{
    auto* edit = form ? form->findChild<QLineEdit*>(QLatin1String(name)) : nullptr;
    ASSERT_NE(edit, nullptr) << name;
    ASSERT_FALSE(edit->isReadOnly()) << name << " is read-only";
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, value);
}

QString text(QWidget* form, const char* name)
{
    auto* edit = form ? form->findChild<QLineEdit*>(QLatin1String(name)) : nullptr;
    EXPECT_NE(edit, nullptr) << name;
    return edit ? edit->text() : QString();
}

void click(QWidget* form, const char* name)
{
    auto* button = form ? form->findChild<QAbstractButton*>(QLatin1String(name)) : nullptr;
    ASSERT_NE(button, nullptr) << name;
    ASSERT_TRUE(button->isEnabled()) << name;
    ASSERT_TRUE(button->isVisible()) << name;
    // A check box takes clicks on its box and caption only.
    const bool checkBox = qobject_cast<QCheckBox*>(button) != nullptr;
    QTest::mouseClick(button, Qt::LeftButton, {}, checkBox ? QPoint(6, button->height() / 2) : button->rect().center());
}

bool enabled(QWidget* form, const char* name)
{
    auto* button = form->findChild<QAbstractButton*>(QLatin1String(name));
    EXPECT_NE(button, nullptr) << name;
    return button && button->isEnabled();
}

QString modeText(QWidget* form)
{
    auto* panel = form->findChild<QLabel*>(QStringLiteral("sbMode"));
    return panel ? panel->text() : QString();
}

void clickRow(QWidget* form, const char* gridName, const QString& firstColumn, bool doubleClick)
{
    auto* grid = form->findChild<QTableView*>(QLatin1String(gridName));
    ASSERT_NE(grid, nullptr) << gridName;
    QAbstractItemModel* model = grid->model();
    int column = 0;
    while (column < model->columnCount() && grid->isColumnHidden(column))
        ++column;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, column);
        if (index.data().toString().trimmed() != firstColumn)
            continue;
        grid->scrollTo(index);
        const QPoint at = grid->visualRect(index).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        if (doubleClick)
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        return;
    }
    FAIL() << "no row " << firstColumn.toStdString() << " in " << gridName;
}

QStringList gridColumn(QWidget* form, const char* gridName, int column)
{
    auto* grid = form->findChild<QTableView*>(QLatin1String(gridName));
    EXPECT_NE(grid, nullptr) << gridName;
    QStringList values;
    for (int row = 0; grid && row < grid->model()->rowCount(); ++row)
        values << grid->model()->index(row, column).data().toString().trimmed();
    return values;
}

void clickNode(QWidget* form, const char* treeName, const QString& nodeText, bool doubleClick)
{
    auto* tree = form->findChild<QTreeWidget*>(QLatin1String(treeName));
    ASSERT_NE(tree, nullptr) << treeName;
    const QList<QTreeWidgetItem*> found = tree->findItems(nodeText, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(found.isEmpty()) << "no node " << nodeText.toStdString() << " in " << treeName;
    tree->scrollToItem(found.front());
    const QPoint at = tree->visualItemRect(found.front()).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    if (doubleClick)
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
}

QStringList treeTexts(QWidget* form, const char* treeName)
{
    auto* tree = form->findChild<QTreeWidget*>(QLatin1String(treeName));
    EXPECT_NE(tree, nullptr) << treeName;
    QStringList texts;
    for (int i = 0; tree && i < tree->topLevelItemCount(); ++i)
        visit(tree->topLevelItem(i), 0, texts);
    return texts;
}

} // namespace parameterstest
