#pragma once
// The SELECTs of the holder list and of the card labels, as the report engine runs them: the
// statement text with named placeholders and the values to bind, never values in the text.
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace qz::personnel {

struct ReportQuery {
    QString sql;
    std::vector<std::pair<QString, QString>> parameters; // placeholder name (without ':'), value
};

// The holder list: the department, title and type names (empty where the holder has none or
// names no row) and every HolderData column, for every holder; one department (empty or "ALL":
// every department), only holders on service when asked, and only the departments the user may
// see (empty: all); ordered by department and holder number.
ReportQuery holderListQuery(const QString& departmentNo, bool onServiceOnly, const QStringList& visibleDepartments);

// The same holders for the text export, ordered by department and holder name.
ReportQuery holderExportQuery(const QString& departmentNo, bool onServiceOnly, const QStringList& visibleDepartments);

enum class LabelOrientation { Vertical, Horizontal };

// The card labels: every holder on service, with the department, title and type names and the
// type's picture of the orientation where they exist (empty, and no picture, where not). With a
// batch list, the holders of the list; otherwise those of the department (empty or "ALL": every
// department). Always within the departments the user may see; ordered by department and holder
// number.
ReportQuery cardLabelQuery(LabelOrientation orientation, const std::optional<QStringList>& batch,
                           const QString& departmentNo, const QStringList& visibleDepartments);

// The holders of the same choice whose occupation type names no existing picture of the
// orientation, so that their labels print without one: their HolderNo and HolderName.
ReportQuery labelPictureMissingQuery(LabelOrientation orientation, const std::optional<QStringList>& batch,
                                     const QString& departmentNo, const QStringList& visibleDepartments);

// The template of each orientation.
const char* cardLabelTemplate(LabelOrientation orientation);

} // namespace qz::personnel
