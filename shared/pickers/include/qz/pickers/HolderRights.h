#pragma once
// The one rule of every command that writes, deletes, confirms, prints or exports a holder's
// records: the logged-in user acts on a holder's records only while the holder is in one of the
// user's departments, as UserRightDept holds them at that moment (a user without rows acts on
// every holder's). The writers of the suite apply it inside their write transaction, so that a
// window left open after a department was taken from the user, or a window added later, writes
// nothing for the department's holders; a window only tells the user (refuseHolders).
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QSqlQueryModel;

namespace qz::pickers {

// Of the holders given (numbers as the records store them), those whose records the logged-in
// user may not act on now: for a user with department rows, every holder that is not on file in
// one of those departments. Trimmed, each once, in the order given. One holder is looked up by
// its number; many are looked up among every holder of the user's departments, read in one join,
// as keys compare (qz/KeyText.h). nullopt, with the database's message in error, when the rights
// or the holders cannot be read.
std::optional<QStringList> holdersNotYours(QSqlDatabase db, const QStringList& holderNos, QString* error = nullptr);

// For a command for many holders that matches them itself with the rows it reads: the number, as
// stored, of every holder on file in one of the logged-in user's departments now, each given to
// found, read in one statement. A holder that the command finds among them, as keys compare
// (qz/KeyText.h), is the user's; the others are asked of unconfirmedHoldersNotYours. True when
// the user has department rows and found was given the holders; false when the user has none
// (every holder is the user's; found is not called); nullopt, with the message in error, when the
// rights or the holders cannot be read.
std::optional<bool> forYourHolders(QSqlDatabase db, const std::function<void(const QString&)>& found,
                                   QString* error = nullptr);

// holdersNotYours for the holders that a command did not find among those of forYourHolders: each is
// looked up among every holder of the user's departments as keys compare, however few are given
// (a number stored with blanks after it is the holder's too).
std::optional<QStringList> unconfirmedHoldersNotYours(QSqlDatabase db, const QStringList& holderNos,
                                                      QString* error = nullptr);

// The same for one holder: whether the logged-in user may act on the holder's records now.
std::optional<bool> holderIsYours(QSqlDatabase db, const QString& holderNo, QString* error = nullptr);

// The check of a writer of one holder's records, inside its transaction: true when the logged-in
// user may act on the holder's records now. False when not, with notYours set and the reason in
// error; false with the database's message in error (notYours unset) when the rights cannot be
// read.
bool mayActOn(QSqlDatabase db, const QString& holderNo, bool* notYours, QString* error = nullptr);

// The same rule for records that belong to a department rather than to a holder (the shifts a
// department offers): of the departments given, those outside the logged-in user's departments
// now. Trimmed, each once, in the order given; nullopt when the rights cannot be read.
std::optional<QStringList> departmentsNotYours(QSqlDatabase db, const QStringList& departmentNos,
                                               QString* error = nullptr);

// The refusal as the user sees it: the error sound and the box "HolderNotYours" of
// languageSection, which names the holders and says that their department is not the user's.
void refuseHolders(const char* languageSection, const QStringList& holderNos);

// Before a print or an export of the records a window lists: of the holders listed, those
// outside the user's departments now (holdersNotYours), whom the user is told are left out
// (refuseHolders) when there are any. nullopt when the rights cannot be read; nothing is told then.
std::optional<QStringList> tellHoldersLeftOut(QSqlDatabase db, const QStringList& listed, const char* languageSection,
                                              QString* error = nullptr);
// The same for the holders of a list's rows (its column HolderNo).
std::optional<QStringList> tellHoldersLeftOut(QSqlDatabase db, const QSqlQueryModel& list, const char* languageSection,
                                              QString* error = nullptr);

} // namespace qz::pickers
