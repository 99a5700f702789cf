#pragma once
// Numbers as the parameter windows show and read them: durations stored in minutes are shown
// in hours, ratios with one decimal, both in their shortest form (8.5, not 8.50; 8, not 8.0).
#include <QHash>
#include <QString>

#include <optional>

class QLineEdit;

namespace qz::parameters {

// The value rounded to the number of decimals, in its shortest form.
QString shortestText(double value, int decimals);

// Minutes shown as hours with at most two decimals: 510 shows as "8.5".
QString hoursText(double minutes);

// A typed number: blanks around it are ignored, an empty text is 0, the decimal point is ".".
// nullopt when the text is not a number.
std::optional<double> numberFromText(const QString& text);

// Typed hours as whole minutes (8.33 hours are 500 minutes); nullopt when not a number or outside
// the range of a balance's hours (qz/leave/NumberRanges.h).
std::optional<int> minutesFromHoursText(const QString& text);

// Whether the user typed into the box (keys, paste, cut) since the window last set its text. A
// save decides by this whether it takes a box's number, never by whether the text still reads as
// shown: a number typed as the box shows it rounded is what the user entered.
bool typedInto(const QLineEdit* box);

// The numbers a window shows rounded, by box. While the user has not typed into a box since it
// was shown, a save takes the stored number whole: saving another field of a record leaves this
// one as it was (a ratio of 1.25 shown as "1.3" stays 1.25). A box the user typed into gives what
// was typed, also where it reads as it was shown ("1.3" typed over that 1.25 stores 1.3).
class ShownNumbers {
public:
    void clear() { m_shown.clear(); }
    // Shows the stored number in the box with at most the given decimals.
    void show(QLineEdit* box, double stored, int decimals);
    // True while the box shows its stored number and the user has not typed into it since.
    bool untouched(const QLineEdit* box) const;
    // The stored number while the box is untouched, else the typed one (numberFromText).
    std::optional<double> read(const QLineEdit* box) const;

private:
    QHash<const QLineEdit*, double> m_shown;
};

} // namespace qz::parameters
