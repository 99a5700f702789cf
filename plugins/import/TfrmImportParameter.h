#pragma once
// The source settings of an import build: PELVA's PostgreSQL server, login and database, or
// the Access file of GAVREL and TORMIX and its password. Test connects with the typed values;
// Save, shown after a successful test, stores the tested values encoded in the program ini.
#include "qz/accessimport/ImportBuild.h"
#include "qz/accessimport/SourceSettings.h"

#include <QSqlDatabase>
#include <QWidget>

class QGridLayout;
class QLineEdit;
class QPushButton;

namespace qz::accessimport {

class TfrmImportParameter : public QWidget {
    Q_OBJECT
public:
    TfrmImportParameter(Build build, QSqlDatabase db, int rights, QWidget* parent = nullptr);

    void btnTestAccessClick();
    void btnSaveAccessClick();
    void btnOpenAccessClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QLineEdit* addBox(QGridLayout* grid, const char* label, const QString& caption, const char* name);
    SourceSettings typedSettings() const;

    Build m_build;
    int m_rights;
    bool m_shown = false;
    SourceSettings m_tested; // the values of the last successful test
    QLineEdit* m_server = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_database = nullptr;
    QLineEdit* m_path = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_save = nullptr;
};

} // namespace qz::accessimport
