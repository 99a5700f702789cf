#pragma once
// Occupation titles: number, name and description of the titles holders carry.
#include "qz/records/MasterDataWindow.h"

namespace qz::personnel {

class TfrmOccupationTitle : public records::MasterDataWindow {
    Q_OBJECT
public:
    TfrmOccupationTitle(QSqlDatabase db, int rights, QWidget* parent = nullptr);
};

} // namespace qz::personnel
