#pragma once
// The report design box: lists the templates of Report/, shows the title and SELECT text that
// the language's report catalogue gives for the chosen one, and opens the designer on it.
#include <QWidget>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace qzmain {

class TfrmReportDesign : public QWidget {
    Q_OBJECT
public:
    // rightsMask: the user's right for ReportDesignB; the design button needs Edit (0x04).
    TfrmReportDesign(const QString& programPath, int rightsMask, QWidget* parent = nullptr);

    QListWidget* lstReport() const { return m_lstReport; }
    QLineEdit* edTitle() const { return m_edTitle; }
    QPlainTextEdit* edSQL() const { return m_edSQL; }
    QPushButton* btnDesign() const { return m_btnDesign; }
    QPushButton* btnClose() const { return m_btnClose; }

    void lstReportChange();
    void btnDesignClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QString catalogueFile() const;

    QString m_programPath;
    int m_rightsMask;
    QListWidget* m_lstReport;
    QLineEdit* m_edTitle;
    QPlainTextEdit* m_edSQL;
    QPushButton* m_btnDesign;
    QPushButton* m_btnClose;
};

} // namespace qzmain
