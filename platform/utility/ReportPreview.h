#pragma once
// The preview of a filled report: pages one at a time, printing through the print dialog and
// saving as PDF.
#include "ReportFiller.h"

#include <QScrollArea>
#include <QWidget>

class QKeyEvent;
class QLabel;
class QPushButton;

namespace qz::utility {

// One page of a filled report as a picture in a scroll area.
class ReportPageView : public QScrollArea {
    Q_OBJECT
public:
    explicit ReportPageView(QWidget* parent = nullptr);

    void setReport(FilledReport report);
    const FilledReport& report() const { return m_report; }
    int pageCount() const { return int(m_report.pages.size()); }
    int page() const { return m_page; }
    void setPage(int page);

signals:
    void pageChanged(int page);

private:
    FilledReport m_report;
    QLabel* m_picture;
    int m_page = 0;
};

class ReportPreview : public QWidget {
    Q_OBJECT
public:
    explicit ReportPreview(FilledReport report, QWidget* parent = nullptr);

    ReportPageView* pageView() const { return m_view; }

    // Writes the report to path; a failure is shown in an error box. True when saved.
    bool savePdf(const QString& path);

protected:
    // Escape closes the preview, as its Close button does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void print();
    void askAndSavePdf();
    void updatePageControls();

    ReportPageView* m_view;
    QString m_name; // the report's own name, proposed for its PDF
    QLabel* m_pageLabel;
    QPushButton* m_first;
    QPushButton* m_prior;
    QPushButton* m_next;
    QPushButton* m_last;
};

} // namespace qz::utility
