/*
 * Shows a filled report one page at a time as a picture and sends the whole report to a printer or
 * a PDF file. The page view owns the report and the current page; a change of page redraws the
 * picture and emits pageChanged, from which the preview refreshes its label and buttons. Printing
 * and saving do not reuse the screen picture: they take the report back from the view and paint it
 * anew for the device.
 */
#include "ReportPreview.h"

#include "ReportPainter.h"
#include "ReportProgress.h"
#include "UtilityRuntime.h"

#include "qz/FileDialogs.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

namespace qz::utility {

namespace {

// Screen pages are drawn at about 96 dots per inch.
constexpr double kScreenDotsPerMm = 96.0 / 25.4;

QPushButton* button(const QString& name, const QString& text, QWidget* parent)
{
    auto* result = new QPushButton(text, parent);
    result->setObjectName(name);
    return result;
}

} // namespace

ReportPageView::ReportPageView(QWidget* parent)
    : QScrollArea(parent)
    , m_picture(new QLabel)
{
    // The label has no parent of its own until setWidget() takes ownership of it. Resizable lets
    // it fill the viewport, so that a small page sits in the middle.
    m_picture->setAlignment(Qt::AlignCenter);
    setWidget(m_picture);
    setWidgetResizable(true);
    setBackgroundRole(QPalette::Dark);
}

void ReportPageView::setReport(FilledReport report)
{
    m_report = std::move(report);
    // No real page has the number -1, so setPage(0) cannot return early and the new report is
    // drawn even when the old one also stood on page 0.
    m_page = -1;
    setPage(0);
}

void ReportPageView::setPage(int page)
{
    // The upper bound is kept at 0 or more because std::clamp needs an ordered range. Of 3 pages,
    // a request for 5 gives 2 and one for -1 gives 0; an empty report also ends on page 0.
    page = std::clamp(page, 0, std::max(0, pageCount() - 1));
    if (page == m_page)
        return;
    m_page = page;
    // An A4 page of 210 by 297 mm becomes about 794 by 1123 dots. An empty report clears the
    // picture.
    m_picture->setPixmap(pageCount() > 0 ? QPixmap::fromImage(renderReportPage(m_report, page, kScreenDotsPerMm))
                                         : QPixmap());
    emit pageChanged(page);
}

ReportPreview::ReportPreview(FilledReport report, QWidget* parent)
    : QWidget(parent)
    , m_view(new ReportPageView(this))
    , m_pageLabel(new QLabel(this))
    , m_first(button(QStringLiteral("btnFirst"), QStringLiteral("|<"), this))
    , m_prior(button(QStringLiteral("btnPrior"), QStringLiteral("<"), this))
    , m_next(button(QStringLiteral("btnNext"), QStringLiteral(">"), this))
    , m_last(button(QStringLiteral("btnLast"), QStringLiteral(">|"), this))
{
    setObjectName(QStringLiteral("frmReportPreview"));
    // Closing deletes the preview, so it must be created with new and not be used after close().
    setAttribute(Qt::WA_DeleteOnClose);
    // The title is read here because the report is moved into the view further down.
    m_name = report.title.isEmpty() ? QStringLiteral("Report Preview") : report.title;
    setWindowTitle(m_name);
    m_pageLabel->setObjectName(QStringLiteral("lblPage"));

    auto* print = button(QStringLiteral("btnPrint"), QStringLiteral("Print"), this);
    auto* save = button(QStringLiteral("btnSavePdf"), QStringLiteral("Save PDF"), this);
    auto* close = button(QStringLiteral("btnClose"), QStringLiteral("Close"), this);

    auto* bar = new QHBoxLayout;
    // The casts give the braced list a single element type, which a mix of buttons and a label
    // would not have.
    for (QWidget* widget : {static_cast<QWidget*>(m_first), static_cast<QWidget*>(m_prior),
                            static_cast<QWidget*>(m_pageLabel), static_cast<QWidget*>(m_next),
                            static_cast<QWidget*>(m_last)})
        bar->addWidget(widget);
    bar->addStretch();
    bar->addWidget(print);
    bar->addWidget(save);
    bar->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_view, 1);

    connect(m_first, &QPushButton::clicked, this, [this] { m_view->setPage(0); });
    connect(m_prior, &QPushButton::clicked, this, [this] { m_view->setPage(m_view->page() - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { m_view->setPage(m_view->page() + 1); });
    connect(m_last, &QPushButton::clicked, this, [this] { m_view->setPage(m_view->pageCount() - 1); });
    connect(print, &QPushButton::clicked, this, &ReportPreview::print);
    connect(save, &QPushButton::clicked, this, &ReportPreview::askAndSavePdf);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(m_view, &ReportPageView::pageChanged, this, &ReportPreview::updatePageControls);

    localise(this);
    m_view->setReport(std::move(report));
    updatePageControls();
    resize(900, 700);
}

void ReportPreview::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ReportPreview::updatePageControls()
{
    const int page = m_view->page();
    const int count = m_view->pageCount();
    // Pages count from 0 inside and from 1 on the label: page 0 of 3 reads "1 / 3". An empty
    // report reads "0 / 0" with all four buttons disabled.
    m_pageLabel->setText(QStringLiteral("%1 / %2").arg(count > 0 ? page + 1 : 0).arg(count));
    m_first->setEnabled(page > 0);
    m_prior->setEnabled(page > 0);
    m_next->setEnabled(page + 1 < count);
    m_last->setEnabled(page + 1 < count);
}

void ReportPreview::print()
{
    const FilledReport& report = m_view->report();
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(report.pageSize, QPageSize::Millimeter));
    printer.setPageOrientation(report.pageSize.width() > report.pageSize.height() ? QPageLayout::Landscape
                                                                                  : QPageLayout::Portrait);
    printer.setDocName(windowTitle());
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("dlgPrint"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    QPainter painter;
    if (!painter.begin(&printer)) {
        showMessage(this, messageText(this, "ReportPrintError", QStringLiteral("The report could not be printed.")),
                    "SystemMessage", kErrorBox);
        return;
    }
    // Created only once the painter has begun, so a printer that fails to start shows the error
    // box alone.
    ReportProgress progress = ReportProgress::painting(int(report.pages.size()));
    paintReportPages(painter, printer, report, progress.callback());
    painter.end();
}

void ReportPreview::askAndSavePdf()
{
    // The report's own name, in the folder where the user saved last.
    QString name = m_name;
    // A slash in the title would be read as a folder: "In/Out" is proposed as "In-Out.pdf".
    name.replace(u'/', u'-').replace(u'\\', u'-');
    const QString path = askSaveFile(this, QString(), proposedSavePath(name + QStringLiteral(".pdf")),
                                     {QStringLiteral("PDF (*.pdf)")}, QStringLiteral("pdf"));
    if (!path.isEmpty())
        savePdf(path);
}

bool ReportPreview::savePdf(const QString& path)
{
    QString error;
    bool written = false;
    {
        // The inner block ends the progress box before an error box can open over it.
        ReportProgress progress = ReportProgress::painting(m_view->pageCount());
        written = writeReportPdf(m_view->report(), path, &error, progress.callback());
    }
    if (written) {
        // Only a save that worked changes the remembered folder.
        rememberSaveFolder(path);
        return true;
    }
    // Both places are filled in one call, so a "%2" inside the path is not taken for a place
    // holder.
    const QString text = messageText(this, "ReportSaveError", QStringLiteral("The file \"%1\" cannot be saved: %2"))
                             .arg(path, error);
    showMessage(this, text, "SystemMessage", kErrorBox);
    return false;
}

} // namespace qz::utility
