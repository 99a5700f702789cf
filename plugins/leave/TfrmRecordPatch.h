#pragma once
// The leave patch and the overtime patch: the current record of the entry window repeated for
// its holder over a date range, in one transaction. Every press of the entry window's patch
// button opens a window of its own.
#include "qz/leave/RecordCopy.h"

#include <QPointer>
#include <QSqlDatabase>
#include <QWidget>

#include <functional>

class QCheckBox;
class QDateEdit;
class QLineEdit;

namespace qz::leave {

class RecordPatchWindow : public QWidget {
    Q_OBJECT
public:
    using Patched = std::function<void()>;

    // Opens a patch window for the source record; requester is told through patched after a
    // patch that went through, while it still exists.
    static RecordPatchWindow* open(const CopySource& source, QSqlDatabase db, const QString& holderName,
                                   QWidget* requester, Patched patched);

    void btnAddPatchClick();

protected:
    RecordPatchWindow(const CopySource& source, QSqlDatabase db, const QString& holderName);
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    CopySource m_source;
    QSqlDatabase m_db;
    QPointer<QWidget> m_requester;
    Patched m_patched;
    bool m_shown = false;
    QWidget* pnCtrl = nullptr;
    QDateEdit* picSDate = nullptr;
    QDateEdit* picEDate = nullptr;
    QCheckBox* chkBecomePatch = nullptr;
};

class TfrmPatchLeave : public RecordPatchWindow {
    Q_OBJECT
public:
    TfrmPatchLeave(const CopySource& source, QSqlDatabase db, const QString& holderName);
};

class TfrmPatchOvertime : public RecordPatchWindow {
    Q_OBJECT
public:
    TfrmPatchOvertime(const CopySource& source, QSqlDatabase db, const QString& holderName);
};

} // namespace qz::leave
