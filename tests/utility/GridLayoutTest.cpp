// Grid layouts through GetDBGridView and SetDBGridView: stored by key in the test database and
// put back on a new grid, matched by field name.
#include "UtilityEnvironment.h"

#include <QHeaderView>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using utilitytest::database;
using utilitytest::utility;

namespace {

class GridLayoutTest : public utilitytest::UtilityTest {};

// A column as the user sees it; width -1 for a hidden column.
struct Column {
    QString name;
    int width;
    bool operator==(const Column&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Column& column)
{
    return out << column.name.toStdString() << ':' << column.width;
}

// A grid over a query of People, as a window of the suite would show it.
class Grid {
public:
    explicit Grid(const QString& select)
    {
        m_model.setQuery(select, database());
        m_view.setModel(&m_model);
    }
    QTableView& view() { return m_view; }
    QHeaderView& header() { return *m_view.horizontalHeader(); }
    int logical(const QString& name) const { return m_model.record().indexOf(name); }

    std::vector<Column> columns()
    {
        std::vector<Column> result;
        for (int visual = 0; visual < header().count(); ++visual) {
            const int logical = header().logicalIndex(visual);
            result.push_back({m_model.record().fieldName(logical),
                              header().isSectionHidden(logical) ? -1 : header().sectionSize(logical)});
        }
        return result;
    }

private:
    QSqlQueryModel m_model;
    QTableView m_view;
};

TEST_F(GridLayoutTest, StoredLayoutComesBackOnANewGrid)
{
    const QString select = "SELECT Id, Name, City, Age FROM People";
    Grid original(select);
    original.header().moveSection(original.header().visualIndex(original.logical("City")), 0);
    original.header().resizeSection(original.logical("Name"), 187);
    original.header().resizeSection(original.logical("Id"), 41);
    original.header().setSectionHidden(original.logical("Age"), true);
    utility().SetDBGridView(&original.view(), "People.Grid");

    Grid restored(select);
    const std::vector<Column> defaults = restored.columns();
    // Keys compare case-insensitively and are trimmed, as every key text of the suite.
    utility().GetDBGridView(&restored.view(), " people.grid ");

    EXPECT_EQ(restored.columns(), original.columns());
    EXPECT_NE(restored.columns(), defaults);
}

TEST_F(GridLayoutTest, LayoutFollowsColumnNamesWhenTheQueryGainsAColumn)
{
    Grid original("SELECT Id, Name, City FROM People");
    original.header().moveSection(original.header().visualIndex(original.logical("City")), 0);
    original.header().resizeSection(original.logical("Name"), 150);
    utility().SetDBGridView(&original.view(), "People.Grown");

    Grid grown("SELECT Id, Name, Age, City FROM People");
    const int defaultWidth = grown.header().sectionSize(grown.logical("Age"));
    utility().GetDBGridView(&grown.view(), "People.Grown");

    // The stored order was City, Id, Name: the known columns take the places of known columns
    // in that order, and Age keeps its own place.
    const std::vector<Column> expected = {
        {"City", original.header().sectionSize(original.logical("City"))},
        {"Id", original.header().sectionSize(original.logical("Id"))},
        {"Age", defaultWidth},
        {"Name", 150},
    };
    EXPECT_EQ(grown.columns(), expected);
}

TEST_F(GridLayoutTest, UnknownKeysAndWidgetsThatAreNoGridChangeNothing)
{
    Grid grid("SELECT Id, Name, City FROM People");
    grid.header().moveSection(2, 0);
    const std::vector<Column> before = grid.columns();

    utility().GetDBGridView(&grid.view(), "No.Such.Layout");
    utility().GetDBGridView(&grid.view(), "");
    EXPECT_EQ(grid.columns(), before);

    QWidget notAGrid;
    utility().SetDBGridView(&notAGrid, "People.NotAGrid");
    utility().SetDBGridView(nullptr, "People.NotAGrid");
    utility().GetDBGridView(&notAGrid, "People.Grid");
    utility().GetDBGridView(nullptr, "People.Grid");
    utility().GetDBGridView(&grid.view(), "People.NotAGrid");
    EXPECT_EQ(grid.columns(), before);
}

} // namespace
