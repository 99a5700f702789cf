#pragma once
// Record sets saved as XML data packets, the file shape of the client data sets that report
// windows hand to the report engine:
//   <DATAPACKET Version="2.0"><METADATA><FIELDS>
//     <FIELD attrname="HolderNo" fieldtype="string.uni" WIDTH="20"/> ...
//   </FIELDS><PARAMS/></METADATA><ROWDATA><ROW HolderNo="A01" .../> ...</ROWDATA></DATAPACKET>
// WIDTH counts characters; the file is UTF-8.
#include "qz/reportdata/RecordSet.h"

#include <QString>

#include <optional>

namespace qz::reportdata {

// Writes the record set to path, replacing the file only once it is written completely.
// False, with the reason in error, when the file cannot be written.
bool writeDataPacket(const RecordSet& records, const QString& path, QString* error = nullptr);

// Reads a data packet; nothing, with the reason in error, when the file is missing or is not a
// well-formed data packet.
std::optional<RecordSet> readDataPacket(const QString& path, QString* error = nullptr);

} // namespace qz::reportdata
