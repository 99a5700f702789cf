#include "HolderPicker.h"

#include "OpenForms.h"
#include "UtilityRuntime.h"

#include "qz/Binders.h"
#include "qz/IniFile.h"
#include "qz/records/ColumnCaptions.h"
#include "qz/records/RecordQueries.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTreeWidget>

namespace qz::utility {

namespace {

QString placeholders(int count)
{
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(u',');
}

} // namespace

HolderPicker::HolderPicker(const QString& layoutKey, bool onServiceByDefault, QWidget* parent)
    : QDialog(parent), m_layoutKey(layoutKey)
{
    setObjectName(QStringLiteral("frmSelectHolder"));
    setWindowTitle(QStringLiteral("Select Holder"));
    resize(640, 420);
    m_trvDepartment = new QTreeWidget(this);
    m_trvDepartment->setObjectName(QStringLiteral("trvDepartment"));
    m_trvDepartment->setHeaderHidden(true);
    m_dgHolderData = new QTableView(this);
    m_dgHolderData->setObjectName(QStringLiteral("dgHolderData"));
    m_dgHolderData->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_dgHolderData->setSelectionMode(QAbstractItemView::SingleSelection);
    m_dgHolderData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_holders = new QSqlQueryModel(this);
    m_dgHolderData->setModel(m_holders);
    m_edtHolderNo = new QLineEdit(this);
    m_edtHolderNo->setObjectName(QStringLiteral("edtHolderNo"));
    auto* btnScan = new QPushButton(QStringLiteral("&Search"), this);
    btnScan->setObjectName(QStringLiteral("btnScan"));
    m_chkShowPunch = new QCheckBox(QStringLiteral("Show PunchCard Holder"), this);
    m_chkShowPunch->setObjectName(QStringLiteral("chkShowPunch"));
    auto* buttons = new QDialogButtonBox(this);
    auto* btnOk = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    auto* btnCancel = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_trvDepartment, 0, 0, 3, 1);
    layout->addWidget(m_edtHolderNo, 0, 1);
    layout->addWidget(btnScan, 0, 2);
    layout->addWidget(m_dgHolderData, 1, 1, 1, 2);
    layout->addWidget(m_chkShowPunch, 2, 1);
    layout->addWidget(buttons, 3, 0, 1, 3);
    layout->setColumnStretch(1, 1);

    const QString stored = qz::IniFile::read(programIni(), QStringLiteral("SelectHolderForm"), QStringLiteral("ShowPunchCard"));
    m_chkShowPunch->setChecked(stored.isEmpty() ? onServiceByDefault : stored.trimmed().toInt() != 0);

    // The departments this user may see; no row means all of them. Rights that cannot be read
    // keep the lists to a department no row has, so nothing is listed rather than everything.
    QSqlDatabase* db = mainConnection();
    if (db) {
        const QString user = qz::GetLoginUserID ? QString::fromUtf8(qz::GetLoginUserID()) : QString();
        m_permitted = qz::records::userDepartments(*db, user).value_or(QStringList{QString()});
    }
    auto* root = new QTreeWidgetItem(m_trvDepartment, {messageText(this, "AllDepartment", QStringLiteral("All Departments"))});
    if (db) {
        QSqlQuery departments(*db);
        departments.prepare(QStringLiteral("SELECT DepartmentNo, DepartmentName FROM DepartmentData")
                            + (m_permitted.isEmpty() ? QString()
                                                     : QStringLiteral(" WHERE DepartmentNo IN (%1)").arg(placeholders(int(m_permitted.size()))))
                            + QStringLiteral(" ORDER BY DepartmentNo"));
        for (const QString& department : m_permitted)
            departments.addBindValue(department);
        if (departments.exec()) {
            while (departments.next()) {
                auto* node = new QTreeWidgetItem(root, {departments.value(1).toString().trimmed()});
                node->setData(0, Qt::UserRole, departments.value(0).toString().trimmed());
            }
        }
    }
    m_trvDepartment->expandAll();
    m_trvDepartment->setCurrentItem(root);
    localise(this);

    connect(m_trvDepartment, &QTreeWidget::currentItemChanged, this, &HolderPicker::trvDepartmentChange);
    connect(m_trvDepartment, &QTreeWidget::itemCollapsed, m_trvDepartment, &QTreeWidget::expandItem);
    connect(m_chkShowPunch, &QCheckBox::clicked, this, &HolderPicker::chkShowPunchClick);
    connect(btnScan, &QPushButton::clicked, this, &HolderPicker::btnScanClick);
    connect(m_edtHolderNo, &QLineEdit::returnPressed, this, &HolderPicker::btnScanClick);
    connect(btnOk, &QPushButton::clicked, this, &HolderPicker::btnOkClick);
    connect(m_dgHolderData, &QTableView::doubleClicked, this, &HolderPicker::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    loadHolders(QString(), QString());
    if (qz::GetDBGridView)
        qz::GetDBGridView(m_dgHolderData, m_layoutKey.toUtf8().constData());
    trackForm(this);
}

HolderPicker::~HolderPicker()
{
    qz::IniFile::write(programIni(), QStringLiteral("SelectHolderForm"), QStringLiteral("ShowPunchCard"),
                       m_chkShowPunch->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    if (qz::SetDBGridView)
        qz::SetDBGridView(m_dgHolderData, m_layoutKey.toUtf8().constData());
}

QString HolderPicker::programIni() const
{
    return qz::GetProgramIniFile ? QString::fromUtf8(qz::GetProgramIniFile()) : QString();
}

// Holders with a department, of the departments the user may see, narrowed to one department,
// one holder number and holders on service as asked; every value bound.
void HolderPicker::loadHolders(const QString& department, const QString& holderNo)
{
    QSqlDatabase* db = mainConnection();
    if (!db)
        return;
    QString sql = QStringLiteral("SELECT HolderData.HolderNo, HolderData.HolderName FROM DepartmentData "
                                 "INNER JOIN HolderData ON DepartmentData.DepartmentNo = HolderData.DepartmentNo WHERE 1 = 1");
    QVariantList values;
    if (!m_permitted.isEmpty()) {
        sql += QStringLiteral(" AND HolderData.DepartmentNo IN (%1)").arg(placeholders(int(m_permitted.size())));
        for (const QString& d : m_permitted)
            values << d;
    }
    if (!department.isEmpty()) {
        sql += QStringLiteral(" AND HolderData.DepartmentNo = ?");
        values << department;
    }
    if (!holderNo.isEmpty()) {
        sql += QStringLiteral(" AND HolderData.HolderNo = ?");
        values << holderNo;
    }
    if (m_chkShowPunch->isChecked())
        sql += QStringLiteral(" AND HolderData.PunchCard = 1");
    sql += QStringLiteral(" ORDER BY HolderData.HolderNo");
    QSqlQuery query(*db);
    query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    query.exec();
    m_holders->setQuery(std::move(query));
    qz::records::captionColumns(*m_holders, kLanguageSection);
    if (m_holders->rowCount() > 0)
        m_dgHolderData->selectRow(0);
}

void HolderPicker::trvDepartmentChange()
{
    const QTreeWidgetItem* node = m_trvDepartment->currentItem();
    loadHolders(node ? node->data(0, Qt::UserRole).toString() : QString(), QString());
}

void HolderPicker::chkShowPunchClick()
{
    trvDepartmentChange();
}

void HolderPicker::btnScanClick()
{
    loadHolders(QString(), m_edtHolderNo->text().trimmed());
}

void HolderPicker::btnOkClick()
{
    const QModelIndex current = m_dgHolderData->currentIndex();
    if (!current.isValid())
        return;
    m_selected = m_holders->data(m_holders->index(current.row(), 0)).toString().trimmed().left(20);
    accept();
}

QString pickHolder(const QString& layoutKey, bool onServiceByDefault)
{
    HolderPicker picker(layoutKey, onServiceByDefault, QApplication::activeWindow());
    picker.exec();
    return picker.selectedHolderNo();
}

} // namespace qz::utility
