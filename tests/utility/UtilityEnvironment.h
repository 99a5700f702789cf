#pragma once
// The utility library as the main program uses it: loaded from a temporary program folder with
// QZCommon and QZLanguage, bound through SetGlobalFunction and lent a connection to a copy of
// the template database. Loaded once for the whole test program.
#include "MessageScript.h"

#include "qz/ExportTypes.h"

#include <QSqlDatabase>
#include <QString>

#include <gtest/gtest.h>

#include <functional>

class QDialog;
class QTimer;

namespace utilitytest {

struct UtilityExports {
#define X(name, result, params) qz::types::name##_t name = nullptr;
#include "qz/exports/UtilityExports.def"
#undef X
};

// The exports of the loaded QZUtility.so.
const UtilityExports& utility();
// The test's connection, the same one the library was lent. Holds the template's tables and
// People(Id, Name, City, Age, Photo) with five rows.
QSqlDatabase database();

// Base of the tests that call the library: message boxes are recorded, never shown.
class UtilityTest : public ::testing::Test {
protected:
    qztest::MessageScript messages;
};

// Acts on a modal dialog of the given object name as soon as one is shown while the object
// lives; whatever act leaves open is cancelled afterwards, so a failed check never hangs a test.
class ModalScript {
public:
    ModalScript(const QString& objectName, std::function<void(QDialog&)> act);
    ~ModalScript();
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    bool ran() const { return m_ran; }

private:
    QTimer* m_timer;
    bool m_ran = false;
};

} // namespace utilitytest
