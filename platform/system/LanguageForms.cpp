/*
 * Builds two small dialogs, one to choose the language from the folders present and one to set the
 * font of the current language. Each fills its fields from the bound library functions in its
 * constructor and stores them in its own OK handler; Cancel writes nothing. The bound functions
 * are tested for null before use, so the forms also open without them. Both share the helpers for
 * the program path, the current language and the button row.
 */
#include "LanguageForms.h"

#include "qz/Binders.h"
#include "qz/IniFile.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace qz::system {

namespace {

constexpr char kSection[] = "QZSystem";

QString programPath()
{
    // Callers append "Language" directly, so the path has to end with a separator. Unbound, it is
    // empty and the folder is taken relative to the working directory.
    return GetProgramPath ? QString::fromUtf8(GetProgramPath()) : QString();
}

QString currentLanguage()
{
    return GetSystemLanguage ? QString::fromUtf8(GetSystemLanguage()) : QStringLiteral("English");
}

// OK and Cancel under the form's content.
QDialogButtonBox* okCancel(QDialog* form)
{
    // Only Cancel is connected here. Each form connects OK itself, because it has to store its
    // values before it closes.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, form);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOk"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    QObject::connect(buttons, &QDialogButtonBox::rejected, form, &QDialog::reject);
    return buttons;
}

} // namespace

TfrmLanguageSelect::TfrmLanguageSelect(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLanguageSelect"));
    setWindowTitle(tr("Language"));
    lstLanguage = new QListWidget(this);
    lstLanguage->setObjectName(QStringLiteral("lstLanguage"));
    const QString current = currentLanguage();
    // Each subfolder of Language counts as one language and its name is what gets stored, in name
    // order.
    for (const QString& language :
         QDir(programPath() + QStringLiteral("Language")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        lstLanguage->addItem(language);
        // The comparison ignores case, so a stored "english" still selects the folder "English".
        // The row just added is the last one, hence count() - 1.
        if (language.compare(current, Qt::CaseInsensitive) == 0)
            lstLanguage->setCurrentRow(lstLanguage->count() - 1);
    }
    QDialogButtonBox* buttons = okCancel(this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmLanguageSelect::btnOkClick);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lstLanguage);
    layout->addWidget(buttons);
    if (SetupFormLanguage)
        SetupFormLanguage(this, kSection);
}

void TfrmLanguageSelect::btnOkClick()
{
    // With no row selected or SetLanguage unbound, nothing is stored and no change is flagged.
    if (QListWidgetItem* item = lstLanguage->currentItem(); item && SetLanguage) {
        SetLanguage(item->text().toUtf8().constData());
        // The main program puts the default rows of its database into the new language at its next start.
        if (GetProgramIniFile)
            IniFile::write(QString::fromUtf8(GetProgramIniFile()), QStringLiteral("System"),
                           QStringLiteral("ChangeLanguage"), QStringLiteral("1"));
    }
    accept();
}

TfrmLanguageFont::TfrmLanguageFont(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLanguageFont"));
    setWindowTitle(tr("Language Font"));
    cboFontName = new QFontComboBox(this);
    cboFontName->setObjectName(QStringLiteral("cboFontName"));
    spnFontSize = new QSpinBox(this);
    spnFontSize->setObjectName(QStringLiteral("spnFontSize"));
    // A size outside this range is clamped when it is set: 48 shows as 36, and OK then writes 36.
    spnFontSize->setRange(6, 36);
    if (GetLanguageFontName)
        cboFontName->setCurrentFont(QFont(QString::fromUtf8(GetLanguageFontName())));
    if (GetLanguageFontSize)
        spnFontSize->setValue(GetLanguageFontSize());
    QDialogButtonBox* buttons = okCancel(this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmLanguageFont::btnOkClick);
    auto* fields = new QFormLayout;
    fields->addRow(tr("Font"), cboFontName);
    fields->addRow(tr("Size"), spnFontSize);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(buttons);
    if (SetupFormLanguage)
        SetupFormLanguage(this, kSection);
}

void TfrmLanguageFont::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad's Enter arrives with KeypadModifier, which is masked out so that both keys act
    // alike. Enter with Shift or Ctrl goes on to the dialog.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier
        && cboFontName->isAncestorOf(focusWidget())) {
        // The combo box has taken the typed name by now; the dialog's default button would close
        // the form before the size is set.
        spnFontSize->setFocus(Qt::TabFocusReason);
        // With the old size selected, typing replaces it instead of adding digits to it.
        spnFontSize->selectAll();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmLanguageFont::btnOkClick()
{
    IniFile ini;
    // For the language English this gives Language/English/Language.ini under the program path.
    const QString file = programPath() + QStringLiteral("Language/") + currentLanguage() + QStringLiteral("/Language.ini");
    if (ini.load(file)) {
        ini.setValue(QStringLiteral("Font"), QStringLiteral("Name"), cboFontName->currentFont().family());
        ini.setValue(QStringLiteral("Font"), QStringLiteral("Size"), QString::number(spnFontSize->value()));
        // The language is loaded again only after a successful save, since otherwise the file
        // would not hold the new font.
        if (ini.save() && LoadLanguage)
            LoadLanguage();
    }
    accept();
}

} // namespace qz::system
