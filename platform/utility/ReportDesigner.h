#pragma once
// The report designer: the template's text beside a preview of it filled from the report's
// data, with saving back to the Report folder.
#include "ReportFiller.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;

namespace qz::utility {

class ReportPageView;

class ReportDesigner : public QWidget {
    Q_OBJECT
public:
    ReportDesigner(const QString& templatePath, const QString& text, const ReportData& data,
                   const FillContext& context, QWidget* parent = nullptr);

    QPlainTextEdit* editor() const { return m_editor; }
    ReportPageView* pageView() const { return m_view; }
    // The fault of the text at the last refresh, empty when it is a valid template.
    QString problem() const { return m_problem; }

    // Fills the preview from the text as it stands; a fault is shown in the status line.
    void refresh();
    // Writes the text to the template file; a failure is shown in an error box.
    bool save();

private:
    QString m_path;
    ReportData m_data;
    FillContext m_context;
    QPlainTextEdit* m_editor;
    ReportPageView* m_view;
    QLabel* m_status;
    QString m_problem;
};

} // namespace qz::utility
