#pragma once
// The main window: an MDI frame that loads the outside libraries, opens and updates the main
// database, logs the user in, builds the program table, tree and menus, runs the programs of the
// menu and ends the program in order.
#include "ProgramRunner.h"
#include "ShellContext.h"

#include <QMainWindow>
#include <QPointer>
#include <QSqlDatabase>
#include <QStringList>

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;
class QToolButton;

namespace qzmain {

class AutoImportDriver;
class TfrmAbout;
class TfrmKTRQuickFlow;
class TfrmProcess;
class TfrmStartBox;
class TfrmWorkFlow;

class TfrmQZMainKTR : public QMainWindow, public ShellContext {
    Q_OBJECT
public:
    // Creates the window and loads the outside libraries from programPath (ending with "/").
    explicit TfrmQZMainKTR(const QString& programPath, QWidget* parent = nullptr);
    ~TfrmQZMainKTR() override;

    // ShellContext
    ProgramTable& programTable() override { return m_table; }
    int FindProgramByCode(const QString& code) override { return m_table.findByCode(code); }
    bool RunProgram(int index) override;
    bool RunProgramByCaption(const QString& caption) override;
    void ProgramButtonClick(TMapProgram* button) override;
    void BuildProgramTree() override;
    int viewMode() const override { return m_viewMode; }
    void setViewMode(int mode) override { m_viewMode = mode; }
    QString programPath() const override { return m_programPath; }
    bool isClosing() const override { return m_closingAllowed; }
    bool isStarted() const override { return m_started; }

    // Start-up, refresh and exit, in the order the window runs them.
    void FormShow();
    void tmrStartTimer();
    void RefreshMainWindow();
    void SetMainCaption();
    void WarnProgramRunning();
    void tmrCheckReLoadTimer();
    void tmrExitTimer();

    // Program table and menus.
    void LoadProgramTable();
    void BuildLastRunMenu();
    void BuildFavoritesMenu();
    void RebuildProgramCodeTable();
    int FindEntryByTreeIndex(int treeIndex) const { return m_table.findByTreeIndex(treeIndex); }
    void HelpItemClick(int tag);
    void LastRunItemClick(int tag);
    void FavoritesItemClick(int tag);
    bool AnyProgramFormOpen() const { return m_runner.AnyProgramFormOpen(); }

    // Menu handlers.
    void mnuReLoginClick();
    void mnuExitClick();
    void mnuWorkFlowClick();
    void mnuReportDesignClick();
    void mnuStartBoxClick();
    void btnKTRQuickFlowShowClick();
    // Opens the settings of the automatic import, or closes them when they are open.
    void btnAutoSetClick();

    bool startupFailed() const { return m_startupFailed; }
    QMdiArea* mdiArea() const { return m_mdi; }
    TfrmWorkFlow* workFlow() const { return m_workFlow; }
    QSqlDatabase* mainConnection() { return &m_conn; }
    QString statusText(int panel) const;
    // The timers, so a test can see which one runs.
    QTimer* tmrStart() const { return m_tmrStart; }
    QTimer* tmrExit() const { return m_tmrExit; }
    QTimer* tmrCheckReLoad() const { return m_tmrCheckReLoad; }
    AutoImportDriver* autoImport() const { return m_autoImport; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void createMenus();
    void createStatusBar();
    // Shows the start-up failure (its literal text, then the reason when there is one).
    void failStartup(const char* literal, const QString& reason = QString());
    void showBackground();
    void releaseForeignWidgets();
    // Settles whether Exit may end the program: true without open program windows, or when the
    // user agrees to close them; false (with the "ProgramRun" warning) otherwise.
    bool mayExit();
    QMdiSubWindow* addChild(QWidget* window);
    // Places a child of the shell in the middle of the MDI area at the size its content needs;
    // it is kept in the middle when the main window changes size, until the user moves it.
    void centreChild(QMdiSubWindow* sub);
    // The size its content asks for, within the area where the content can shrink.
    void fitToArea(QMdiSubWindow* sub);
    void placeCentred(QMdiSubWindow* sub);
    void tileWindows(Qt::Orientation orientation);
    QString programIni() const { return m_programPath + QLatin1String("QZMain.ini"); }
    QString systemSetting(const char* key, const QString& defaultValue, int maxLength) const;
    void runListItem(const QStringList& list, int tag);
    void fillCodeMenu(QMenu* menu, QStringList& list, const char* section, int count, void (TfrmQZMainKTR::*click)(int));
    void openQuickFlowBox();
    void showProcessBox();
    void freeProcessBox();

    QString m_programPath;
    QSqlDatabase m_conn;
    ProgramTable m_table;
    ProgramRunner m_runner;
    QStringList m_lastRun;
    QStringList m_favorites;

    bool m_librariesLoaded = false;
    bool m_startupFailed = false;
    bool m_closingAllowed = false;
    bool m_started = false;
    bool m_firstShowDone = false;
    int m_viewMode = 0;
    int m_reportDesignRight = 0;
    QString m_autoImportStatus;

    QMdiArea* m_mdi = nullptr;
    QLabel* m_panels[3] = {};
    QToolButton* m_btnKTRQuickFlowShow = nullptr;
    QMenu* m_mnuFavorites = nullptr;
    QMenu* m_mnuLastRun = nullptr;
    QMenu* m_mnuHelp = nullptr;
    QTimer* m_tmrStart = nullptr;
    QTimer* m_tmrExit = nullptr;
    QTimer* m_tmrCheckReLoad = nullptr;

    TfrmWorkFlow* m_workFlow = nullptr;
    QMdiSubWindow* m_workFlowWindow = nullptr;
    QPointer<TfrmProcess> m_process;
    QPointer<QMdiSubWindow> m_startBox;
    QPointer<QMdiSubWindow> m_quickFlow;
    QPointer<QMdiSubWindow> m_autoSet;
    AutoImportDriver* m_autoImport = nullptr;
    QPointer<QMdiSubWindow> m_reportDesign;
};

} // namespace qzmain
