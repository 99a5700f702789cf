#pragma once
// Scripts the message boxes of QZLanguage for one test: while the object lives, boxes are not
// shown; each takes the next queued answer (or its default button) and is recorded.
#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>
#include <stdexcept>
#include <vector>

namespace qztest {

// One box as QZLanguage recorded it.
struct ShownMessage {
    QString exportName;  // "ShowMessageBox", "DisplayMessageBox", ...
    QString message;     // as passed
    QString messageText; // shown
    QString caption;     // as passed
    QString captionText; // shown
    int flags = 0;
    QStringList buttons; // "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No" in box order
    QString icon;        // "None", "Critical", "Question", "Warning", "Information"
    int answer = 0;      // the code the export returned
    std::optional<QString> scripted; // the queued answer used, if any
};

class MessageScript {
public:
    MessageScript()
    {
        if (!m_dir.isValid())
            throw std::runtime_error("cannot create the message-box script folder");
        qputenv(kVariable, QFile::encodeName(m_dir.path()));
    }
    ~MessageScript() { qunsetenv(kVariable); }
    MessageScript(const MessageScript&) = delete;
    MessageScript& operator=(const MessageScript&) = delete;

    // Queues the answer of a later box: a button name, a button code, "Escape", or an empty
    // text for the box's default button.
    void answer(const QString& line) const { append(QStringLiteral("answers"), line.toUtf8() + '\n'); }
    void answer(int code) const { answer(QString::number(code)); }

    // Answers queued but not yet taken by a box.
    int pendingAnswers() const
    {
        const QByteArray content = read(QStringLiteral("answers"));
        return int(content.count('\n'));
    }
    // Drops the answers no box took (after a test has shown that no box asked).
    void dropAnswers() const { QFile::remove(m_dir.filePath(QStringLiteral("answers"))); }

    std::vector<ShownMessage> shown() const
    {
        std::vector<ShownMessage> boxes;
        for (const QByteArray& line : read(QStringLiteral("shown.jsonl")).split('\n')) {
            if (line.isEmpty())
                continue;
            const QJsonObject box = QJsonDocument::fromJson(line).object();
            ShownMessage shown;
            shown.exportName = box.value(QStringLiteral("export")).toString();
            shown.message = box.value(QStringLiteral("message")).toString();
            shown.messageText = box.value(QStringLiteral("messageText")).toString();
            shown.caption = box.value(QStringLiteral("caption")).toString();
            shown.captionText = box.value(QStringLiteral("captionText")).toString();
            shown.flags = box.value(QStringLiteral("flags")).toInt(-1);
            for (const QJsonValue& button : box.value(QStringLiteral("buttons")).toArray())
                shown.buttons << button.toString();
            shown.icon = box.value(QStringLiteral("icon")).toString();
            shown.answer = box.value(QStringLiteral("answer")).toInt(-1);
            const QJsonValue scripted = box.value(QStringLiteral("scripted"));
            if (scripted.isString())
                shown.scripted = scripted.toString();
            boxes.push_back(shown);
        }
        return boxes;
    }

    QString folder() const { return m_dir.path(); }

private:
    static constexpr const char* kVariable = "QZ_MESSAGEBOX_SCRIPT";

    QByteArray read(const QString& name) const
    {
        QFile file(m_dir.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void append(const QString& name, const QByteArray& content) const
    {
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(content) != content.size())
            throw std::runtime_error("cannot write " + file.fileName().toStdString());
    }

    QTemporaryDir m_dir;
};

} // namespace qztest
