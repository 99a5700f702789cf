// Where a window of the suite opens: centred in the main window's MDI area at a size that
// shows its content.
#include "qz/records/WindowPlacement.h"

#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace qz::records;

namespace {

// Opens plain forms through presentWindow and checks the sub-window that ends up around them: its
// MDI area, size, position and behaviour when shown a second time. The fixture shows a main window
// with an MDI area before each test, because the expected geometry is measured against the area's
// real viewport. The last test needs no window and checks the centring arithmetic of centredIn
// alone.
class WindowPlacementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        main = std::make_unique<QMainWindow>();
        area = new QMdiArea(main.get());
        main->setCentralWidget(area);
        main->resize(1200, 800);
        main->show();
    }

    // A window of the given size whose layout needs at least needed.
    QWidget* window(QSize size, QSize needed = {})
    {
        auto* form = new QWidget;
        form->setAttribute(Qt::WA_DeleteOnClose);
        auto* layout = new QVBoxLayout(form);
        auto* content = new QLabel(QStringLiteral("content"), form);
        // A default QSize is -1 by -1 and so not valid, which leaves the label with its natural
        // minimum.
        if (needed.isValid())
            content->setMinimumSize(needed);
        layout->addWidget(content);
        form->resize(size);
        return form;
    }

    // Sub-windows are children of the viewport, so their geometry can be compared with this
    // rectangle directly.
    QRect viewport() const { return area->viewport()->rect(); }

    std::unique_ptr<QMainWindow> main;
    // Owned by main as its central widget; this pointer must not be deleted.
    QMdiArea* area = nullptr;
};

TEST_F(WindowPlacementTest, OpensCentredInTheMdiAreaAtItsOwnSizeOrWhatItsContentNeeds)
{
    struct Case {
        const char* name;
        QSize size;
        QSize needed;
        QSize atLeast; // of the content
    };
    const Case cases[] = {
        {"its own size", {600, 450}, {}, {600, 450}},
        {"content wider than the size it was given", {300, 200}, {700, 250}, {700, 250}},
    };
    for (const Case& c : cases) {
        QWidget* form = window(c.size, c.needed);
        presentWindow(form);
        auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
        ASSERT_NE(sub, nullptr) << c.name;
        EXPECT_EQ(sub->mdiArea(), area) << c.name;
        // A lower bound only, since the layout may ask for more than the case does.
        EXPECT_GE(form->width(), c.atLeast.width()) << c.name;
        EXPECT_GE(form->height(), c.atLeast.height()) << c.name;
        EXPECT_TRUE(viewport().contains(sub->geometry())) << c.name;
        const QPoint offset = sub->geometry().center() - viewport().center();
        // Centres are whole pixels, so halving an odd difference may shift each axis by one; the
        // sum of both shifts may reach 2.
        EXPECT_LE(offset.manhattanLength(), 2) << c.name << ": centred";
        // Closed so that the next case opens in an area without the earlier window.
        sub->close();
    }
}

TEST_F(WindowPlacementTest, AWindowLargerThanTheAreaIsShrunkIntoIt)
{
    QWidget* form = window({3000, 2000});
    presentWindow(form);
    auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->geometry(), viewport());
}

TEST_F(WindowPlacementTest, AWindowShownAgainStaysWhereTheUserPutIt)
{
    QWidget* form = window({400, 300});
    presentWindow(form);
    auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
    ASSERT_NE(sub, nullptr);
    // Moved away from the centre, so that a second centring would show up in the position check.
    sub->move(10, 20);
    presentWindow(form);
    EXPECT_EQ(form->parentWidget(), sub);
    EXPECT_EQ(sub->pos(), QPoint(10, 20));
}

TEST(CentredIn, CentresAndShrinks)
{
    // The left edge is 10 + (300 - 100) / 2 = 110 and the top is 20 + (150 - 50) / 2 = 70. In the
    // next line the width of 500 is cut to 300 while the height stays 50.
    EXPECT_EQ(centredIn({100, 50}, {10, 20, 300, 150}), QRect(110, 70, 100, 50));
    EXPECT_EQ(centredIn({500, 50}, {0, 0, 300, 150}), QRect(0, 50, 300, 50));
}

} // namespace
