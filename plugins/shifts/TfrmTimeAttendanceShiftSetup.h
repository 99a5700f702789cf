#pragma once
// Shift Management: the shift types with up to six sections, their required punches and the
// threshold presets; the advanced rules open from here.
#include "ShiftTime.h"

#include "qz/records/MasterDataWindow.h"

#include <array>

class QLabel;
class QLineEdit;
class QToolButton;

namespace qz::shifts {

struct ShiftReferences;

class TfrmTimeAttendanceShiftSetup : public records::MasterDataWindow {
    Q_OBJECT
public:
    TfrmTimeAttendanceShiftSetup(QSqlDatabase db, int rights, QWidget* parent = nullptr);

    void btnOutputClick() override;
    void btnAdvanceClick();

protected:
    void showExtra(const QSqlRecord& row) override;
    void clearExtra() override;
    bool acceptRecord() override;
    std::vector<std::pair<QString, QVariant>> extraValues() const override;
    std::vector<std::pair<QString, QVariant>> insertOnlyValues() const override;
    void modeEntered(records::Mode mode) override;
    bool deleteRecord(const QString& key) override;
    // A time box left with a text that is no time of day refuses to be left.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct SectionControls {
        QLabel* label = nullptr; // "Section 1" ...
        QToolButton* startCheck = nullptr;
        QLineEdit* start = nullptr;
        QLineEdit* end = nullptr;
        QToolButton* endCheck = nullptr;
    };

    // One of the section start and end boxes.
    bool isTimeBox(const QObject* watched) const;
    // The problem of a time box that holds no time of day.
    SectionProblem timeBoxProblem(const QLineEdit* edit) const;
    // The section an overlapping section overlaps: the nearest one before it with times.
    const SectionControls& sectionBefore(int section) const;
    // Refuses the sections for the problem: a message that names the section and the boxes by
    // their captions, and the focus on the box at fault.
    void refuseSection(const SectionProblem& problem);
    ShiftSections typedSections() const;
    // The question before deleting a shift that is still named: where, and what deleting leaves.
    QString stillNamedText(const QString& key, const ShiftReferences& named) const;
    void setPunchPanel(QToolButton* panel, bool required);
    void showTotal();
    static std::vector<std::pair<QString, QVariant>> thresholdValues(const ShiftSections& sections, int section);

    std::array<SectionControls, kSections> m_sections;
    std::array<QLabel*, 4> m_heads{}; // Start Punch, From, To, End Punch
    QLabel* m_total = nullptr;
    // The thresholds of the sections whose times changed, when the user chose to recompute them.
    std::vector<std::pair<QString, QVariant>> m_recomputed;
    bool m_refusingTime = false; // the refusal box of a time box is up
};

} // namespace qz::shifts
