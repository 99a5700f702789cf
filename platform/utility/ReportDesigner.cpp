/*
 * Edits a report template as text beside a preview filled with the caller's data. refresh() parses
 * the editor's text, fills the template and hands the result to the page view, while save() writes
 * the same text to the template's path. The two are independent: a preview shows unsaved edits,
 * and saving does not parse. The constructor ends with a first refresh, so the window opens with a
 * preview or with the parser's message.
 */
#include "ReportDesigner.h"

#include "ReportPreview.h"
#include "ReportTemplate.h"
#include "UtilityRuntime.h"
#include "qz/SaveFile.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace qz::utility {

ReportDesigner::ReportDesigner(const QString& templatePath, const QString& text, const ReportData& data,
                               const FillContext& context, QWidget* parent)
    : QWidget(parent)
    , m_path(templatePath)
    , m_data(data)
    , m_context(context)
    , m_editor(new QPlainTextEdit(this))
    , m_view(new ReportPageView(this))
    , m_status(new QLabel(this))
{
    setObjectName(QStringLiteral("frmReportDesigner"));
    // The window deletes itself when it is closed, so it has to be created with new, and a plain
    // pointer to it is no longer valid after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Report Designer - %1").arg(QFileInfo(templatePath).fileName()));
    m_editor->setObjectName(QStringLiteral("memTemplate"));
    m_editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Keeps each line of the template on one line of the editor, however long it is.
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_editor->setPlainText(text);
    m_view->setObjectName(QStringLiteral("pvPreview"));
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setWordWrap(true);

    auto* refreshButton = new QPushButton(QStringLiteral("Preview"), this);
    refreshButton->setObjectName(QStringLiteral("btnRefresh"));
    auto* saveButton = new QPushButton(QStringLiteral("Save"), this);
    saveButton->setObjectName(QStringLiteral("btnSave"));
    auto* closeButton = new QPushButton(QStringLiteral("Close"), this);
    closeButton->setObjectName(QStringLiteral("btnClose"));
    auto* prior = new QPushButton(QStringLiteral("<"), this);
    prior->setObjectName(QStringLiteral("btnPrior"));
    auto* next = new QPushButton(QStringLiteral(">"), this);
    next->setObjectName(QStringLiteral("btnNext"));

    auto* splitter = new QSplitter(this);
    splitter->addWidget(m_editor);
    splitter->addWidget(m_view);
    // Extra width goes to the preview, which is widget 1 of the splitter.
    splitter->setStretchFactor(1, 1);

    auto* bar = new QHBoxLayout;
    bar->addWidget(refreshButton);
    bar->addWidget(prior);
    bar->addWidget(next);
    bar->addWidget(m_status, 1);
    bar->addWidget(saveButton);
    bar->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(bar);

    connect(refreshButton, &QPushButton::clicked, this, &ReportDesigner::refresh);
    connect(saveButton, &QPushButton::clicked, this, &ReportDesigner::save);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    connect(prior, &QPushButton::clicked, this, [this] { m_view->setPage(m_view->page() - 1); });
    connect(next, &QPushButton::clicked, this, [this] { m_view->setPage(m_view->page() + 1); });

    localise(this);
    refresh();
    resize(1100, 700);
}

void ReportDesigner::refresh()
{
    const std::optional<ReportTemplate> report = parseReportTemplate(m_editor->toPlainText().toUtf8(), &m_problem);
    // On a parse error only the status text changes; the view keeps the last report that could be
    // filled, so the user can go on comparing while correcting the text.
    if (!report) {
        m_status->setText(m_problem);
        return;
    }
    m_problem.clear();
    m_view->setReport(fillReport(*report, m_data, m_context));
    // The pages are counted after setReport, because the number belongs to the report just filled.
    // The rows are those of the data, whatever the template prints of them.
    m_status->setText(QStringLiteral("%1 rows, %2 pages").arg(m_data.rows.size()).arg(m_view->pageCount()));
}

bool ReportDesigner::save()
{
    QString reason;
    if (saveFile(m_path, m_editor->toPlainText().toUtf8(), &reason)) {
        // Cleared only after a successful write. After a failure the text stays in the editor,
        // still marked as modified, and the save can be tried again.
        m_editor->document()->setModified(false);
        return true;
    }
    // Both values go into one arg() call, which replaces the marks in a single pass. With two
    // chained calls, a path containing "%2" would have the reason inserted into it.
    const QString text = messageText(this, "ReportSaveError", QStringLiteral("The file \"%1\" cannot be saved: %2"))
                             .arg(m_path, reason);
    showMessage(this, text, "SystemMessage", kErrorBox);
    return false;
}

} // namespace qz::utility
