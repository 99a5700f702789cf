#include "TfrmQZMainKTR.h"

#include "AutoImportDriver.h"
#include "LaunchPad.h"
#include "MdiTiling.h"
#include "PictureControls.h"
#include "ShellCalls.h"
#include "TfrmAbout.h"
#include "TfrmAutoSet.h"
#include "TfrmKTRQuickFlow.h"
#include "TfrmProcess.h"
#include "TfrmReportDesign.h"
#include "TfrmStartBox.h"
#include "TfrmWorkFlow.h"

#include "qz/Binders.h"
#include "qz/IniFile.h"
#include "qz/Jpeg.h"
#include "qz/Loader.h"
#include "qz/MainDatabase.h"
#include "qz/SqlDialect.h"
#include "qz/WriteTransaction.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QSqlQuery>
#include <QStatusBar>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>

namespace qzmain {

namespace {

// A text of the language library by key; the key itself while the library is not bound.
QString text(const char* (*lookup)(const char*), const char* key)
{
    return lookup ? QString::fromUtf8(lookup(key)) : QString::fromLatin1(key);
}

QString text(const char* (*get)())
{
    return get ? QString::fromUtf8(get()) : QString();
}

void processEvents()
{
    QCoreApplication::processEvents();
}

// Property of a child window: where the shell centred it.
constexpr char kCentredAt[] = "qzCentredAt";

} // namespace

TfrmQZMainKTR::TfrmQZMainKTR(const QString& programPath, QWidget* parent)
    : QMainWindow(parent), m_programPath(programPath), m_runner(m_table, programPath, &m_conn)
{
    setObjectName(QStringLiteral("TfrmQZMainKTR"));
    resize(1050, 688);
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("imgMain"));
    // Windows beyond the visible area are reached by scrolling; without scroll bars the area
    // would make the main window as large as its largest child.
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // When a window closes, the one the user worked in before it comes back to the front (the
    // day view after its quick windows, say), not the oldest window of the area.
    m_mdi->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    setCentralWidget(m_mdi);
    createMenus();
    createStatusBar();

    m_tmrStart = new QTimer(this);
    m_tmrStart->setInterval(100);
    connect(m_tmrStart, &QTimer::timeout, this, &TfrmQZMainKTR::tmrStartTimer);
    m_tmrExit = new QTimer(this);
    m_tmrExit->setInterval(100);
    connect(m_tmrExit, &QTimer::timeout, this, &TfrmQZMainKTR::tmrExitTimer);
    m_tmrCheckReLoad = new QTimer(this);
    m_tmrCheckReLoad->setInterval(300);
    connect(m_tmrCheckReLoad, &QTimer::timeout, this, &TfrmQZMainKTR::tmrCheckReLoadTimer);

    // The window stays disabled until the start timer has built the program table.
    setEnabled(false);
    m_librariesLoaded = qz::LoadOutsideLibraries(m_programPath);
    if (m_librariesLoaded) {
        qz::SetMenuIniFile("QZMenuKTR.ini");
        qz::SetMenuAllIniFile("QZMenuAllKTR.ini");
    } else {
        m_startupFailed = true;
        // The language library may be missing: the literal text, above every other window.
        QMessageBox box(QMessageBox::Critical, QStringLiteral("System Error"), QStringLiteral("Load Dll file error!"),
                        QMessageBox::Ok);
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        box.exec();
    }

    openQuickFlowBox();
    m_workFlow = new TfrmWorkFlow(*this);
    m_workFlowWindow = addChild(m_workFlow);
    m_workFlowWindow->showMinimized();
}

TfrmQZMainKTR::~TfrmQZMainKTR()
{
    m_conn.close();
    m_conn = QSqlDatabase();
    QSqlDatabase::removeDatabase(QLatin1String(qz::kMainConnectionName));
}

QMdiSubWindow* TfrmQZMainKTR::addChild(QWidget* window)
{
    QMdiSubWindow* sub = m_mdi->addSubWindow(window);
    sub->setWindowTitle(window->windowTitle());
    return sub;
}

void TfrmQZMainKTR::centreChild(QMdiSubWindow* sub)
{
    fitToArea(sub);
    placeCentred(sub);
}

void TfrmQZMainKTR::fitToArea(QMdiSubWindow* sub)
{
    // As large as its content asks, but no larger than the area when the content can shrink.
    sub->resize(sub->sizeHint().boundedTo(m_mdi->viewport()->size()).expandedTo(sub->minimumSizeHint()));
}

void TfrmQZMainKTR::placeCentred(QMdiSubWindow* sub)
{
    const QSize room = m_mdi->viewport()->size() - sub->size();
    const QPoint place(std::max(0, room.width() / 2), std::max(0, room.height() / 2));
    sub->move(place);
    sub->setProperty(kCentredAt, place);
}

// Tiles the open windows over the MDI area, keeping a row free for minimised ones. Qt's own
// tiler enlarges the main window until every window has its minimum size; this one does not.
void TfrmQZMainKTR::tileWindows(Qt::Orientation orientation)
{
    QList<QMdiSubWindow*> windows;
    int minimisedHeight = 0;
    const QList<QMdiSubWindow*> stack = m_mdi->subWindowList(QMdiArea::StackingOrder);
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        QMdiSubWindow* sub = *it;
        if (sub->isHidden())
            continue;
        if (sub->isMinimized())
            minimisedHeight = std::max(minimisedHeight, sub->height());
        else
            windows << sub;
    }
    // The whole area, as if no scroll bars were shown: a box that cannot shrink may bring them.
    QRect area(QPoint(0, 0), m_mdi->contentsRect().size());
    area.setHeight(std::max(1, area.height() - minimisedHeight));
    const std::vector<QRect> places = tileRects(area, int(windows.size()), orientation);
    for (qsizetype i = 0; i < windows.size(); ++i) {
        QMdiSubWindow* sub = windows[i];
        const QRect& place = places[size_t(i)];
        if (sub->isMaximized())
            sub->showNormal();
        // A box of fixed size keeps it, and a window that cannot become as small as its place
        // keeps the least size its content needs (its frame would otherwise cut it); either
        // starts at its place, moved back inside the area as far as its size allows.
        const QWidget* content = sub->widget();
        const bool fixed = content && content->minimumSize() == content->maximumSize();
        const QSize size = fixed ? sub->sizeHint() : place.size().expandedTo(sub->minimumSizeHint());
        if (size == place.size()) {
            sub->setGeometry(place);
        } else {
            const int left = std::max(area.left(), std::min(place.left(), area.right() + 1 - size.width()));
            const int top = std::max(area.top(), std::min(place.top(), area.bottom() + 1 - size.height()));
            sub->setGeometry(QRect(QPoint(left, top), size));
        }
    }
}

void TfrmQZMainKTR::createMenus()
{
    QMenu* system = menuBar()->addMenu(QStringLiteral("&System"));
    system->setObjectName(QStringLiteral("mnuSystem"));
    auto add = [this](QMenu* menu, const char* name, const char* caption, void (TfrmQZMainKTR::*slot)()) {
        QAction* action = menu->addAction(QString::fromLatin1(caption));
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add(system, "mnuReLogin", "&Switch user", &TfrmQZMainKTR::mnuReLoginClick);
    system->addSeparator();
    add(system, "mnuStartBox", "Start &Box", &TfrmQZMainKTR::mnuStartBoxClick);
    add(system, "mnuReportDesign", "&Report Design", &TfrmQZMainKTR::mnuReportDesignClick);
    add(system, "mnuQuickBox", "Quick Start", &TfrmQZMainKTR::btnKTRQuickFlowShowClick);
    system->addSeparator();
    add(system, "mnuExit", "E&xit", &TfrmQZMainKTR::mnuExitClick);

    m_mnuFavorites = menuBar()->addMenu(QStringLiteral("F&avorites"));
    m_mnuFavorites->setObjectName(QStringLiteral("mnuFavorites"));
    m_mnuLastRun = menuBar()->addMenu(QStringLiteral("&Last Run"));
    m_mnuLastRun->setObjectName(QStringLiteral("mnuLastRun"));

    QMenu* window = menuBar()->addMenu(QStringLiteral("&Window"));
    window->setObjectName(QStringLiteral("mnuWindow"));
    QAction* cascade = window->addAction(QStringLiteral("&Cascade"), m_mdi, &QMdiArea::cascadeSubWindows);
    cascade->setObjectName(QStringLiteral("mnuCascade"));
    QAction* tileHorizontal =
        window->addAction(QStringLiteral("Tile &Horizontally"), this, [this] { tileWindows(Qt::Horizontal); });
    tileHorizontal->setObjectName(QStringLiteral("mnuTileHorizontal"));
    QAction* tileVertical =
        window->addAction(QStringLiteral("Tile &Vertically"), this, [this] { tileWindows(Qt::Vertical); });
    tileVertical->setObjectName(QStringLiteral("mnuTileVertical"));
    QAction* minimize = window->addAction(QStringLiteral("&Minimize All"), this, [this] {
        for (QMdiSubWindow* sub : m_mdi->subWindowList())
            sub->showMinimized();
    });
    minimize->setObjectName(QStringLiteral("mnuMinimizeAll"));
    QAction* arrange = window->addAction(QStringLiteral("&Arrange All"), this, [this] {
        for (QMdiSubWindow* sub : m_mdi->subWindowList())
            if (sub->isMinimized())
                sub->showNormal();
        m_mdi->cascadeSubWindows();
    });
    arrange->setObjectName(QStringLiteral("mnuArrangeAll"));

    QAction* workFlow = menuBar()->addAction(QStringLiteral("&WorkFlow"));
    workFlow->setObjectName(QStringLiteral("mnuWorkFlow"));
    connect(workFlow, &QAction::triggered, this, &TfrmQZMainKTR::mnuWorkFlowClick);

    m_mnuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    m_mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
}

void TfrmQZMainKTR::createStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("sbMain"));
    const int widths[3] = {100, 200, 450};
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(bar);
        m_panels[i]->setObjectName(QStringLiteral("sbMainPanel%1").arg(i));
        m_panels[i]->setMinimumWidth(widths[i]);
        m_panels[i]->setFrameShape(QFrame::Panel);
        m_panels[i]->setFrameShadow(QFrame::Sunken);
        bar->addWidget(m_panels[i], i == 2 ? 1 : 0);
    }
    m_panels[0]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_btnKTRQuickFlowShow = new QToolButton(bar);
    m_btnKTRQuickFlowShow->setObjectName(QStringLiteral("btnKTRQuickFlowShow"));
    m_btnKTRQuickFlowShow->setText(QStringLiteral("Quick Flow"));
    connect(m_btnKTRQuickFlowShow, &QToolButton::clicked, this, &TfrmQZMainKTR::btnKTRQuickFlowShowClick);
    bar->addPermanentWidget(m_btnKTRQuickFlowShow);
    // The status light of the automatic import and the button of its settings.
    auto* light = new QLabel(bar);
    light->setObjectName(QStringLiteral("shComm"));
    light->setFixedSize(16, 16);
    bar->addPermanentWidget(light);
    auto* autoSet = new QToolButton(bar);
    autoSet->setObjectName(QStringLiteral("btnAutoSet"));
    autoSet->setText(QStringLiteral("Auto Import"));
    connect(autoSet, &QToolButton::clicked, this, &TfrmQZMainKTR::btnAutoSetClick);
    bar->addPermanentWidget(autoSet);
    m_autoImport = new AutoImportDriver(&m_conn, m_programPath, m_panels[2], light, this);
}

QString TfrmQZMainKTR::statusText(int panel) const
{
    return panel >= 0 && panel < 3 ? m_panels[panel]->text() : QString();
}

QString TfrmQZMainKTR::systemSetting(const char* key, const QString& defaultValue, int maxLength) const
{
    return qz::IniFile::read(programIni(), QStringLiteral("System"), QLatin1String(key), defaultValue).left(maxLength);
}

void TfrmQZMainKTR::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_firstShowDone)
        return;
    m_firstShowDone = true;
    // The start-up runs once the window is on screen, as the first show of the window.
    QTimer::singleShot(0, this, &TfrmQZMainKTR::FormShow);
}

void TfrmQZMainKTR::showProcessBox()
{
    freeProcessBox();
    m_process = new TfrmProcess(this);
    m_process->show();
    m_process->startProcessTimer();
    processEvents();
}

void TfrmQZMainKTR::freeProcessBox()
{
    delete m_process.data();
}

void TfrmQZMainKTR::failStartup(const char* literal, const QString& reason)
{
    m_startupFailed = true;
    freeProcessBox(); // it would stand over the message
    const QString text = reason.isEmpty() ? QString::fromLatin1(literal) : QString::fromLatin1(literal) + u'\n' + reason;
    if (qz::DisplayMessageBox) {
        qz::DisplayMessageBox(text.toUtf8().constData(), "System Error", 16);
    } else {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("System Error"), text);
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        box.exec();
    }
}

void TfrmQZMainKTR::showBackground()
{
    const QImage picture = qz::loadJpegFile(m_programPath + QLatin1String("Image/Background.jpg"));
    if (picture.isNull())
        return; // no picture: the plain background stays
    const QSize size = m_mdi->viewport()->size().expandedTo(QSize(1, 1));
    m_mdi->setBackground(QBrush(QPixmap::fromImage(picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation))));
}

void TfrmQZMainKTR::FormShow()
{
    if (!m_startupFailed) {
        showProcessBox();
        QString reason;
        if (!qz::OpenMainDatabase(&m_conn, &reason)) {
            failStartup("Open Main Database error!", reason);
        } else {
            QSqlDatabase source = qz::OpenTemplateDatabase(m_programPath);
            if (!source.isOpen()) {
                failStartup("Open Source Database error!");
            } else {
                qz::SyncDatabase(source, m_conn);
                source.close();
                source = QSqlDatabase();
                QSqlDatabase::removeDatabase(QLatin1String(qz::kTemplateConnectionName));
                selectShellLanguage(this);
                qz::LocalizeDefaults(m_conn);
                setupShellLanguage(this);
                SetMainCaption(); // the system's name from the start, not only after the login
                processEvents();
                showBackground();
                processEvents();
                freeProcessBox();
                if (qz::ShowLoginForm() != 0) {
                    showProcessBox();
                    m_viewMode = systemSetting("PorgramViewMode", QStringLiteral("0"), 9).toInt();
                } else {
                    m_startupFailed = true;
                }
            }
        }
    }
    if (m_startupFailed) {
        freeProcessBox();
        showMinimized();
        m_tmrExit->start();
    } else {
        m_tmrStart->start();
    }
    if (m_librariesLoaded) {
        selectShellLanguage(this); // the login may have selected its own section
        const bool autoImport = systemSetting("EnabledAutoImport", QStringLiteral("0"), 9).toInt() == 1;
        m_autoImportStatus = text(qz::GetMessageString, autoImport ? "AutoImportTurnOn" : "AutoImportTurnOff");
        m_panels[2]->setText(m_autoImportStatus);
        if (!m_startupFailed)
            m_autoImport->setEnabled(autoImport);
    }
}

void TfrmQZMainKTR::tmrStartTimer()
{
    m_tmrStart->stop();
    move(0, 0);
    showMaximized();
    for (ProgramEntry& entry : m_table.entries())
        entry.module = nullptr;
    m_workFlow->CreatePictureControls();
    if (systemSetting("MenuModify", QStringLiteral("1"), 9) == QLatin1String("1")) {
        RebuildProgramCodeTable();
        qz::IniFile::write(programIni(), QStringLiteral("System"), QStringLiteral("MenuModify"), QStringLiteral("0"));
    }
    LoadProgramTable();
    RefreshMainWindow();
    freeProcessBox();
    selectShellLanguage(this);
    m_workFlowWindow->showNormal();
    m_workFlowWindow->setGeometry(0, 0, 895, 616);
    m_started = true;
    setEnabled(true);
    // The quick-flow box was opened before the work flow was shown: it comes in front of the work
    // flow, and back in front when the start box closes.
    if (m_quickFlow)
        m_mdi->setActiveSubWindow(m_quickFlow);
    playSound(qz::PlaySoundStart);
    QApplication::restoreOverrideCursor();
    if (LaunchPad::settingShowsPad(systemSetting("StartBox", QStringLiteral("1"), 4)))
        mnuStartBoxClick();
}

void TfrmQZMainKTR::RefreshMainWindow()
{
    qz::SetSoundStatus(systemSetting("PlaySound", QStringLiteral("1"), 4) == QLatin1String("0") ? 0 : 1);
    m_workFlow->imgWorkFlowDblClick();
    qz::LoadLanguage();
    setupShellLanguage(this);
    setupShellLanguage(m_workFlow);
    m_workFlowWindow->setWindowTitle(m_workFlow->windowTitle());
    m_workFlow->ApplyPictureFonts();
    BuildProgramTree();
    SetMainCaption();
    m_panels[0]->setText(text(qz::GetFormString, "LoginUser"));
    m_panels[1]->setText(text(qz::GetLoginUserID) + u'-' + text(qz::GetLoginUserName));
    m_panels[2]->setText(text(qz::GetFormString, "SystemReady"));
    QComboBox* view = m_workFlow->cmbView();
    view->clear();
    view->addItem(text(qz::GetMessageString, "FullList"));
    view->addItem(text(qz::GetMessageString, "EasyList"));
    view->setCurrentIndex(m_viewMode);
    BuildLastRunMenu();
    BuildFavoritesMenu();
    m_panels[2]->setText(m_autoImportStatus);
}

void TfrmQZMainKTR::SetMainCaption()
{
    selectShellLanguage(this);
    const QString title = systemSetting("SystemTitle", QString(), 79);
    setWindowTitle(title.size() > 1 ? title : text(qz::GetMessageString, "SystemName"));
}

void TfrmQZMainKTR::WarnProgramRunning()
{
    playSound(qz::PlaySoundQuestion);
    selectShellLanguage(this);
    m_panels[2]->setText(text(qz::GetMessageString, "ProgramRun"));
    m_workFlowWindow->showMinimized();
}

void TfrmQZMainKTR::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (!m_startupFailed && !m_closingAllowed && m_firstShowDone)
        showBackground();
    // A box the shell centred stays in the middle, as large as the area lets it be, until the
    // user moves it.
    for (QMdiSubWindow* sub : m_mdi->subWindowList())
        if (sub->property(kCentredAt).toPoint() == sub->pos() && sub->property(kCentredAt).isValid()) {
            fitToArea(sub);
            placeCentred(sub);
        }
}

// ---- program table, tree and menus ----

void TfrmQZMainKTR::LoadProgramTable()
{
    selectShellLanguage(this);
    const qz::IniFile menu(m_programPath + QLatin1String("QZMenuKTR.ini"));
    m_table.load([&](const QString& key) { return menu.value(QStringLiteral("Program"), key); },
                 [](const QString& code) { return text(qz::GetProgramString, code.toUtf8().constData()); });
    BuildProgramTree();
}

void TfrmQZMainKTR::BuildProgramTree()
{
    selectShellLanguage(this);
    m_mnuHelp->clear();
    auto addHelp = [this](const QString& caption, int tag) {
        QAction* action = m_mnuHelp->addAction(caption);
        connect(action, &QAction::triggered, this, [this, tag] { HelpItemClick(tag); });
    };
    addHelp(text(qz::GetFormString, "MainHelp"), -2);

    QTreeWidget* tree = m_workFlow->tvProgram();
    tree->clear();
    const QStyle* style = this->style();
    const QIcon groupIcon = style->standardIcon(QStyle::SP_DirIcon);
    const QIcon subIcon = style->standardIcon(QStyle::SP_DirOpenIcon);
    // Programs show their kind by the code's last letter: input, batch or report.
    auto programIcon = [style](const QString& code) {
        const QString kind = code.trimmed().right(1);
        if (kind == QLatin1String("I"))
            return style->standardIcon(QStyle::SP_FileDialogDetailedView);
        if (kind == QLatin1String("B"))
            return style->standardIcon(QStyle::SP_MediaPlay);
        if (kind == QLatin1String("R"))
            return style->standardIcon(QStyle::SP_FileDialogContentsView);
        return style->standardIcon(QStyle::SP_FileIcon);
    };

    int nextIndex = 0;
    QTreeWidgetItem* mainNode = nullptr;
    QTreeWidgetItem* subNode = nullptr;
    auto& entries = m_table.entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        ProgramEntry& entry = entries[i];
        entry.treeIndex = -1;
        const bool passes = m_viewMode == 0 || (entry.flags & m_viewMode) != 0;
        QTreeWidgetItem* node = nullptr;
        switch (entry.kind) {
        case EntryKind::MainGroup:
            mainNode = subNode = nullptr;
            if (!passes)
                continue;
            node = mainNode = new QTreeWidgetItem(tree, {entry.caption});
            node->setIcon(0, groupIcon);
            m_mnuHelp->addSeparator();
            addHelp(entry.caption, int(i));
            break;
        case EntryKind::SubGroup:
            subNode = nullptr;
            if (!mainNode || !passes)
                continue;
            node = subNode = new QTreeWidgetItem(mainNode, {entry.caption});
            node->setIcon(0, subIcon);
            mainNode->setExpanded(true);
            addHelp(entry.caption, int(i));
            break;
        default:
            if (!subNode || !passes)
                continue;
            node = new QTreeWidgetItem(subNode, {entry.caption});
            node->setIcon(0, programIcon(entry.code));
            break;
        }
        entry.treeIndex = nextIndex++;
        node->setData(0, Qt::UserRole, entry.treeIndex);
    }
    m_workFlow->fitProgramList();
    m_mnuHelp->addSeparator();
    addHelp(text(qz::GetFormString, "InstallHelp"), -3);
    addHelp(text(qz::GetFormString, "AboutHelp"), -4);
}

void TfrmQZMainKTR::HelpItemClick(int tag)
{
    m_panels[2]->clear();
    if (tag == -4) {
        TfrmAbout about(this);
        about.exec();
        return;
    }
    const QString language = text(qz::GetSystemLanguage);
    QString name;
    if (tag == -2)
        name = QStringLiteral("MainKTR.pdf");
    else if (tag == -3)
        name = QStringLiteral("SetupKTR.pdf");
    else if (tag >= 0 && tag < m_table.size())
        name = m_table.entries()[size_t(tag)].code.chopped(1) + QLatin1String(".pdf");
    else
        return;
    const QString path = m_programPath + QLatin1String("Help/") + language + u'/' + name;
    // A missing document, or one that no program on this desktop opens, is named to the user.
    const auto refuse = [this, &path](const char* key) {
        selectShellLanguage(this);
        const QString message = text(qz::GetMessageString, key) + u':' + path;
        qz::DisplayMessageBox(message.toUtf8().constData(), text(qz::GetMessageString, "SystemMessage").toUtf8().constData(), 16);
    };
    if (!QFileInfo::exists(path))
        refuse("NotFindFile");
    else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        refuse("NoFileViewer");
}

void TfrmQZMainKTR::fillCodeMenu(QMenu* menu, QStringList& list, const char* section, int count,
                                 void (TfrmQZMainKTR::*click)(int))
{
    menu->clear();
    while (list.size() < count)
        list << QString();
    const qz::IniFile ini(programIni());
    for (int n = 1; n <= count; ++n) {
        const QString value = ini.value(QLatin1String(section), QString::asprintf("Program%02d", n)).left(79);
        if (value.size() <= 3)
            continue; // a short value keeps what the list held
        list[n - 1] = value.trimmed();
        QAction* action = menu->addAction(text(qz::GetProgramString, list[n - 1].toUtf8().constData()));
        action->setData(n - 1);
        connect(action, &QAction::triggered, this, [this, click, tag = n - 1] { (this->*click)(tag); });
    }
}

void TfrmQZMainKTR::BuildLastRunMenu()
{
    fillCodeMenu(m_mnuLastRun, m_lastRun, "LastRun", 20, &TfrmQZMainKTR::LastRunItemClick);
}

void TfrmQZMainKTR::BuildFavoritesMenu()
{
    fillCodeMenu(m_mnuFavorites, m_favorites, "Favorites", 50, &TfrmQZMainKTR::FavoritesItemClick);
}

void TfrmQZMainKTR::runListItem(const QStringList& list, int tag)
{
    m_panels[2]->clear();
    playSound(qz::PlaySoundOk);
    const int index = tag >= 0 && tag < list.size() ? FindProgramByCode(list[tag].trimmed()) : -1;
    if (index < 0 || !RunProgram(index)) {
        playSound(qz::PlaySoundQuestion);
        selectShellLanguage(this);
        showMessage("NoProgram", "SystemMessage", 16);
    }
}

void TfrmQZMainKTR::LastRunItemClick(int tag)
{
    runListItem(m_lastRun, tag);
}

void TfrmQZMainKTR::FavoritesItemClick(int tag)
{
    runListItem(m_favorites, tag);
}

void TfrmQZMainKTR::RebuildProgramCodeTable()
{
    QSqlQuery query(m_conn);
    qz::WriteTransaction transaction(m_conn);
    query.exec(QStringLiteral("DELETE FROM ProgramCode"));
    // A code already present keeps its first row.
    QSqlQuery insert(m_conn);
    insert.prepare(qz::SqlDialect::of(m_conn).insertOrIgnore(
        QStringLiteral("ProgramCode"),
        {QStringLiteral("ProgramCodeNo"), QStringLiteral("ProgramCode"), QStringLiteral("ProgramName"),
         QStringLiteral("ProgramMain"), QStringLiteral("ProgramMainNo"), QStringLiteral("Selected")},
        {QStringLiteral("ProgramCode")}));
    auto addRow = [&](int number, const QString& code, int isMain, int mainNumber) {
        const QString trimmed = code.trimmed();
        insert.addBindValue(number);
        insert.addBindValue(trimmed);
        insert.addBindValue(text(qz::GetProgramString, trimmed.toUtf8().constData()));
        insert.addBindValue(isMain);
        insert.addBindValue(mainNumber);
        insert.addBindValue(0);
        insert.exec();
    };
    addRow(901, QStringLiteral("UserLoginB"), 0, 0);
    addRow(902, QStringLiteral("UserLogoutB"), 0, 0);
    addRow(903, QStringLiteral("ReportDesignB"), 0, 0);
    addRow(904, QStringLiteral("ExitSystemB"), 0, 0);
    // The day view's quick leave and quick overtime windows check rights of their own codes, which
    // no menu row names; listed here, the rights window can grant them to users other than admin.
    addRow(905, QStringLiteral("TimeAttendanceEasyLeaveI"), 0, 0);
    addRow(906, QStringLiteral("TimeAttendanceEasyOvertimeI"), 0, 0);

    const qz::IniFile menu(m_programPath + QLatin1String("QZMenuKTR.ini"));
    int number = 1;
    int mainNumber = 0;
    ProgramTable::walk([&](const QString& key) { return menu.value(QStringLiteral("Program"), key); },
                       [&](EntryKind kind, int, int, int, const MenuKey& key) {
                           if (kind == EntryKind::MainGroup)
                               mainNumber = number;
                           addRow(number, key.code, kind == EntryKind::MainGroup ? 1 : 0, mainNumber);
                           ++number;
                       });
    transaction.commit();
}

// ---- running programs ----

bool TfrmQZMainKTR::RunProgram(int index)
{
    m_panels[2]->clear();
    setEnabled(false);
    const bool ran = m_runner.RunProgram(index);
    setEnabled(true);
    if (ran) {
        BuildLastRunMenu();
        const QString entry = m_table.entries()[size_t(index)].entry.trimmed();
        if (ProgramRunner::isReloadEntry(entry))
            m_tmrCheckReLoad->start();
        if (entry == QLatin1String("ShowMenuFavoritesForm"))
            BuildFavoritesMenu();
    }
    return ran;
}

bool TfrmQZMainKTR::RunProgramByCaption(const QString& caption)
{
    const int index = m_table.findByCaption(caption);
    return index >= 0 && RunProgram(index);
}

void TfrmQZMainKTR::ProgramButtonClick(TMapProgram* button)
{
    m_panels[2]->clear();
    if (!button || button->programIndex() < 0) {
        playSound(qz::PlaySoundQuestion);
        return;
    }
    if (!RunProgram(button->programIndex())) {
        playSound(qz::PlaySoundQuestion);
        selectShellLanguage(this);
        showMessage("NoProgram", "SystemMessage", 16);
    }
}

// ---- change of user, reload and exit ----

void TfrmQZMainKTR::mnuReLoginClick()
{
    m_panels[2]->clear();
    // The report design box keeps the rights of the user who opened it, as a program window does.
    if (AnyProgramFormOpen() || m_reportDesign) {
        WarnProgramRunning();
        return;
    }
    if (qz::ShowReLoginForm() == 1)
        m_tmrCheckReLoad->start();
}

void TfrmQZMainKTR::tmrCheckReLoadTimer()
{
    if (AnyProgramFormOpen())
        return;
    m_tmrCheckReLoad->stop();
    RefreshMainWindow();
}

void TfrmQZMainKTR::mnuExitClick()
{
    m_panels[2]->clear();
    if (qz::GetProgramRight("ExitSystemB") == 0) {
        // The refusal names the right as the rights window lists it, so the user knows what to
        // ask the administrator for.
        selectShellLanguage(this);
        const QString right = qz::programCaption(QStringLiteral("ExitSystemB"));
        const QString message = text(qz::GetMessageString, "NoExitRight").arg(right);
        if (qz::DisplayMessageBox)
            qz::DisplayMessageBox(message.toUtf8().constData(),
                                  text(qz::GetMessageString, "SystemMessage").toUtf8().constData(), 16);
        return;
    }
    // The logout question comes last: once it is answered Yes the program ends, so a refused
    // exit never leaves the user logged out.
    if (!mayExit())
        return;
    if (qz::ShowLogoutForm() == 1)
        m_tmrExit->start();
}

bool TfrmQZMainKTR::mayExit()
{
    if (!AnyProgramFormOpen())
        return true;
    // The first refusal makes room by minimising the work-flow window; asked again with it
    // minimised, the user may close every open program window and end.
    if (!m_workFlowWindow->isMinimized()) {
        WarnProgramRunning();
        return false;
    }
    selectShellLanguage(this);
    const QString question = text(qz::GetMessageString, "SureToCloseAll");
    const QString caption = text(qz::GetMessageString, "SystemMessage");
    return qz::ShowMessageBox
        && qz::ShowMessageBox(question.toUtf8().constData(), caption.toUtf8().constData(), 36) == 6;
}

void TfrmQZMainKTR::tmrExitTimer()
{
    m_tmrExit->stop();
    if (m_startupFailed) {
        m_closingAllowed = true;
        close();
        return;
    }
    // The user confirmed the exit (and, with programs open, closing them): their windows go
    // before their libraries, then the libraries and the connection.
    delete m_startBox.data();
    playSound(qz::PlaySoundExit);
    m_closingAllowed = true;
    releaseForeignWidgets();
    m_runner.UnloadPrograms();
    close();
}

// Windows that libraries created must go before their library is unloaded.
void TfrmQZMainKTR::releaseForeignWidgets()
{
    for (QMdiSubWindow* sub : m_mdi->subWindowList())
        if (sub != m_workFlowWindow && sub != m_startBox && sub != m_quickFlow && sub != m_reportDesign)
            delete sub;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget != this && !widget->parentWidget())
            widget->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TfrmQZMainKTR::closeEvent(QCloseEvent* event)
{
    // A close that is not yet allowed asks as the Exit menu does and leaves every window open;
    // the quick-flow box goes only when the program really ends.
    if (!m_closingAllowed) {
        event->ignore();
        mnuExitClick();
        return;
    }
    if (m_quickFlow) {
        m_quickFlow->close();
        QThread::msleep(100);
    }
    releaseForeignWidgets();
    if (m_librariesLoaded) {
        m_conn.close();
        qz::FreeOutsideLibraries();
    }
    event->accept();
}

// ---- small handlers ----

void TfrmQZMainKTR::mnuWorkFlowClick()
{
    m_panels[2]->clear();
    m_workFlowWindow->showNormal();
    m_mdi->setActiveSubWindow(m_workFlowWindow);
}

void TfrmQZMainKTR::mnuReportDesignClick()
{
    m_panels[2]->clear();
    m_reportDesignRight = qz::GetProgramRight("ReportDesignB");
    selectShellLanguage(this);
    if (m_reportDesignRight == 0) {
        showMessage("NoProgramRight", "SystemMessage", 16);
        return;
    }
    if (!m_reportDesign) {
        auto* box = new TfrmReportDesign(m_programPath, m_reportDesignRight);
        m_reportDesign = addChild(box);
        m_reportDesign->setAttribute(Qt::WA_DeleteOnClose);
        // A fixed box: it can be minimised and closed, not maximised.
        m_reportDesign->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                       | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                                       | Qt::WindowCloseButtonHint);
        centreChild(m_reportDesign);
    }
    m_reportDesign->show();
    m_mdi->setActiveSubWindow(m_reportDesign);
}

void TfrmQZMainKTR::mnuStartBoxClick()
{
    if (!m_startBox) {
        auto* box = new TfrmStartBox(*this);
        m_startBox = addChild(box);
        m_startBox->setAttribute(Qt::WA_DeleteOnClose);
        centreChild(m_startBox);
    }
    m_startBox->show();
    m_mdi->setActiveSubWindow(m_startBox);
}

void TfrmQZMainKTR::btnKTRQuickFlowShowClick()
{
    if (m_quickFlow) {
        m_quickFlow->close();
        QThread::msleep(100);
        return;
    }
    qz::IniFile::write(programIni(), QStringLiteral("System"), QStringLiteral("QuickStartBox"), QStringLiteral("1"));
    openQuickFlowBox();
}

void TfrmQZMainKTR::btnAutoSetClick()
{
    if (m_autoSet) {
        m_autoSet->close();
        return;
    }
    m_autoSet = addChild(new TfrmAutoSet(m_programPath, m_conn, m_autoImport));
    m_autoSet->setAttribute(Qt::WA_DeleteOnClose);
    centreChild(m_autoSet);
    m_autoSet->show();
}

// The box reads QuickStartBox when shown and closes itself again when it is "0".
void TfrmQZMainKTR::openQuickFlowBox()
{
    auto* box = new TfrmKTRQuickFlow(*this);
    m_quickFlow = addChild(box);
    m_quickFlow->setAttribute(Qt::WA_DeleteOnClose);
    centreChild(m_quickFlow);
    m_quickFlow->show();
}

} // namespace qzmain
