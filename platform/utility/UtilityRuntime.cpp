/*
 * Keeps the one connection pointer lent by the main program and tells, at the moment of each call,
 * whether it and the GUI thread can be used. The text functions go through entry points of the
 * language library that may be unbound, so each pointer is tested before its call. messageText and
 * showMessage select the section first, because the lookup and the box that follow name no section
 * themselves.
 */
#include "UtilityRuntime.h"

#include "qz/Binders.h"
#include "qz/TitleWidth.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QThread>
#include <QWidget>

namespace qz::utility {

namespace {
QSqlDatabase* g_connection = nullptr;

void selectSection(QWidget* window)
{
    if (window && qz::SelectFormLanguage)
        qz::SelectFormLanguage(window, kLanguageSection);
    else if (qz::SelectLanguage)
        qz::SelectLanguage(kLanguageSection);
}
} // namespace

void setMainConnection(QSqlDatabase* connection)
{
    g_connection = connection;
}

QSqlDatabase* mainConnection()
{
    return g_connection && g_connection->isOpen() ? g_connection : nullptr;
}

bool guiAvailable()
{
    // Without an application object the cast gives null, and && stops before thread() is called on
    // it.
    return qobject_cast<QApplication*>(QCoreApplication::instance())
        && QThread::currentThread() == QCoreApplication::instance()->thread();
}

void localise(QWidget* window)
{
    if (qz::SetupFormLanguage)
        qz::SetupFormLanguage(window, kLanguageSection);
    if (window->isWindow())
        qz::fitWidthToTitle(window);
}

QString messageText(QWidget* window, const char* key, const QString& fallback)
{
    selectSection(window);
    const QString text = qz::GetMessageString ? QString::fromUtf8(qz::GetMessageString(key)) : QString();
    // The language library answers a key it does not know with the key itself.
    return text.isEmpty() || text == QLatin1String(key) ? fallback : text;
}

int showMessage(QWidget* window, const QString& message, const char* captionKey, int flags)
{
    if (!qz::ShowMessageBox)
        return 0;
    selectSection(window);
    return qz::ShowMessageBox(message.toUtf8().constData(), captionKey, flags);
}

} // namespace qz::utility
