// Dialogs at least as wide as their titles.
#include "qz/TitleWidth.h"

#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

const QString kTitle = QStringLiteral("Create the Administrator of the System");

TEST(TitleWidth, AMessageBoxWithAShortTextIsAsWideAsItsTitle)
{
    QMessageBox box(QMessageBox::Question, kTitle, QStringLiteral("Delete?"), QMessageBox::Yes | QMessageBox::No);
    qz::fitWidthToTitle(&box);
    box.show();
    EXPECT_GE(box.width(), qz::titleWidth(&box));
}

TEST(TitleWidth, ADialogWithLittleContentIsAsWideAsItsTitle)
{
    QDialog dialog;
    dialog.setWindowTitle(kTitle);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("ID"), &dialog));
    qz::fitWidthToTitle(&dialog);
    dialog.show();
    // Makes the shown dialog take its size from its layout again, which a lone "ID" label would
    // leave narrow; the width check below passes only if what fitWidthToTitle set outlasts that.
    dialog.adjustSize();
    EXPECT_GE(dialog.width(), qz::titleWidth(&dialog));
    // The bare advance of the text is not enough: titleWidth has to be strictly more, in the
    // dialog's own font.
    EXPECT_GT(qz::titleWidth(&dialog), QFontMetrics(dialog.font()).horizontalAdvance(kTitle));
}

} // namespace
